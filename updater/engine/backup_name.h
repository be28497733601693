// Names of the backup files a run reads NV data into.
#pragma once

#include <string>

#include <vector>

// path when no file stands there yet (nor an index beside it, "<path>.idx"), no backup waiting to
// be written back is listed there (its file may be moved away for a while) and it is not among
// given (names handed out for files not yet written); otherwise the first free name of the form
// "<stem>_2<extension>", "<stem>_3<extension>", ...: an earlier backup keeps its name and its
// content, whatever the naming gives twice. A relative path starts from the current folder.
std::wstring UnusedBackupPath(const std::wstring &path, const std::vector<std::wstring> &given = {});
