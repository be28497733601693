// The maker's values that the updater's rules leave open: USB identities and module family codes.
// They all live in project_values.cpp.
#pragma once

#include <string>
#include <vector>

struct ProjectValues {
  // USB identities (upper-case hexadecimal, as device-instance IDs write them)
  std::wstring makerVendorId;
  std::vector<std::wstring> makerProductIds;  // 23
  std::wstring secondVendorId;
  std::wstring secondProductId;

  // Module family codes, searched for in the MODULE setting
  std::vector<std::wstring> familyGtsnRead;      // serial number and IMEI read with GTSN (5)
  std::vector<std::wstring> familyGtsnWrite;     // IMEI written with GTSN (8: the 5 above and 3)
  std::vector<std::wstring> familyNvrwImei;      // IMEI written as an NV item with +NVRW (2)
  std::vector<std::wstring> familyQuotedEdl;     // download-mode switch quotes its argument (3)
  std::wstring familyDeltaPacketPause;           // delta packets followed by a 200 ms pause
  // Case-sensitive substrings of MODULE that change the firehose download's command lines
  std::vector<std::wstring> saharaVerboseFamilies;  // the verbose Sahara command line (2)
  std::vector<std::wstring> emmcFamilies;           // the memory name "emmc" (2)
  std::wstring dlXmlExemptFamily;  // from MODULE's second character: the rawprogram file unchanged
};

const ProjectValues &GetProjectValues();
