#include "nv_list.h"

#include <cstdlib>

#include "kformat.h"
#include "platform_files.h"
#include "stdio_file.h"
#include "update_procedure.h"

NvListLine ParseNvListLine(const std::string &line)
{
  NvListLine out;
  if (line.find_first_not_of(" \t") == std::string::npos)
    return out;
  const size_t first = line.find_first_of(" \t");
  const std::string word = line.substr(0, first);
  // An item number goes on the wire as 16 bits: "0x226" read as 0, or "-550" as 64986, would
  // back up an item nobody listed and leave the meant one to the erase.
  const size_t digit = !word.empty() && (word[0] == '+' || word[0] == '-') ? 1 : 0;
  const bool digits = digit < word.size() && word.find_first_not_of("0123456789", digit) == std::string::npos;
  // Beyond the range of long, strtol gives LONG_MAX or LONG_MIN: refused below as well.
  const long id = digits ? std::strtol(word.c_str(), nullptr, 10) : -1;
  if (id < 0 || id > 65535) {
    out.kind = NvListLine::kNoNumber;
    return out;
  }
  out.kind = NvListLine::kItem;
  out.id = static_cast<int>(id);
  const size_t last = line.find_last_of(" \t");
  out.name = last == std::string::npos ? line : line.substr(last);
  return out;
}

CStringW NvListPath(const CStringW &programmer)
{
  return mfplat::FolderOf(programmer) + L"NVbackup_modem.txt";
}

CStringA NvItemsNotKeptWarning(const CStringW &portText, const CStringW &programmer, int nvMethod)
{
  const int kind = CUpdateProcedure::ClassifyPort(portText);
  if (kind == 0 || (kind == 9 && nvMethod != 1))
    return "";
  CStdioFile f;
  if (!f.Open(NvListPath(programmer)))
    return "";
  int listed = 0;
  CStringA line;
  while (f.ReadString(line))
    listed += ParseNvListLine(line).kind != NvListLine::kBlank ? 1 : 0;
  if (listed == 0)
    return "";
  return kit::Format("NVbackup_modem.txt lists %d NV item(s) that this update does not back up: erasing all "
                     "partitions loses them. Only an update from the diagnostics port, with NVMETHOD other than 1, "
                     "backs NV items up.",
                     listed);
}
