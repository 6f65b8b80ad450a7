#include "WorkDirectory.h"

#include "PrivateDirectory.h"

#include <cstring>

CString OpenWorkDirectory(const CString& tempDirectory)
{
    const int nameLength = static_cast<int>(std::strlen(kWorkDirectoryPrefix)) + 6;
    for (const CString& name : private_directory::NamesStartingWith(tempDirectory, kWorkDirectoryPrefix))
        if (name.GetLength() == nameLength && private_directory::IsOwn(tempDirectory + name))
            return tempDirectory + name + "\\";
    return private_directory::MakeNew(tempDirectory, kWorkDirectoryPrefix);
}
