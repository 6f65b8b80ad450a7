// Names a listed file may have, and whether a client installs a file of
// that name: the table the client's rule and the release server's are both
// held to.
#pragma once

#include <vector>

namespace installable_names {

struct Row {
    const char* name;
    bool installable;
};

inline const std::vector<Row>& Rows()
{
    static const std::vector<Row> rows = {
        {"player.dll", true}, {"TAVROSetUp.exe", true}, {".hidden", true}, {"a.b.c", true}, {"CONSOLE.dll", true},
        {"COM10", true}, {"LPT", true}, {"nul_.txt", true}, {"\xB0\xE6.dat", true}, {"x.tavro-newer", true},
        {"", false}, {".", false}, {"..", false}, {"a\\b", false}, {"a/b", false}, {"c:evil", false},
        {"a?b", false}, {"a*b", false}, {"a\"b", false}, {"a<b", false}, {"a>b", false}, {"a|b", false},
        {"tab\tname", false}, {"CON", false}, {"con", false}, {"nul.txt", false}, {"COM1.dll", false},
        {"COM0", false}, {"com0", false}, {"COM0.dll", false}, {"LPT0", false}, {"LPT9.tar.gz", false},
        {"AUX", false}, {"PRN.", false}, {"CONIN$", false}, {"conout$.log", false}, {"CON .txt", false},
        {"name.", false}, {"name ", false}, {"player.dll.tavro-new", false}, {"PLAYER.DLL.TAVRO-OLD", false},
    };
    return rows;
}

}  // namespace installable_names
