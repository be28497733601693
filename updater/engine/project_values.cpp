/*
 * Builds the maker's USB identities and module family codes once, in the order of ProjectValues'
 * fields, and hands every caller that one read-only copy.
 */
#include "project_values.h"

const ProjectValues &GetProjectValues()
{
  // Function-local static: built on the first call only, so each later call returns a reference to
  // the same object.
  static const ProjectValues values = {
      L"3C5A",
      {L"0100", L"0101", L"0102", L"0103", L"0104", L"0105", L"0106", L"0107",
       L"0108", L"0109", L"010A", L"010B", L"010C", L"010D", L"010E", L"010F",
       L"0110", L"0111", L"0112", L"0113", L"0114", L"0115", L"0116"},
      L"2F1B",
      L"0B21",

      {L"ZR501", L"ZR502", L"ZM610", L"ZM620", L"ZL350"},
      {L"ZR501", L"ZR502", L"ZM610", L"ZM620", L"ZL350", L"ZG800", L"ZG810", L"ZX900"},
      {L"ZT200", L"ZT210"},
      {L"ZG800", L"ZG810", L"ZX900"},
      L"ZL350",
      {L"ZR6", L"ZR8"},
      {L"ZE3", L"ZE5"},
      L"R7",
  };
  return values;
}
