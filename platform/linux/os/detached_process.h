// Starting a program that lives on by itself.
#pragma once

#include <string>
#include <vector>

// Runs `program` (a path to execute directly) with `arguments` after its
// name, in `directory` when that is not empty. The program gets a session
// of its own, so that neither our end nor our terminal's takes it along,
// and it is a grandchild that is handed to init at once, so it is never
// waited for and never left a zombie. Returns 0 once the program has
// replaced the started process, else the errno that stopped it.
int StartDetached(const std::string& program, const std::vector<std::string>& arguments,
                  const std::string& directory);
