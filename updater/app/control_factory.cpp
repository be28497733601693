/*
 * Maps skin class names to new controls of the program's own family. CreateControl scans one table
 * of name and maker pairs, compares names without regard to letter case, and returns a new control
 * from the first match, or null so that the kit falls back to its stock class.
 */
#include "control_factory.h"

#include "cst_center_adj.h"
#include "cst_collocation.h"
#include "cst_drawer.h"
#include "cst_tab.h"
#include "cst_value.h"

namespace {

template <class T>
CControlUI *Make()
{
  return new T;
}

// Each entry pairs a skin name with its maker, and a name must match whole: a prefix such as
// Cst_Drawe finds nothing.
const struct {
  const wchar_t *skinClass;
  CControlUI *(*make)();
} kControls[] = {
    {L"Cst_Drawer", Make<CCst_DrawerUI>},
    {L"Cst_Button", Make<CCst_ButtonUI>},
    {L"Cst_Label", Make<CCst_LabelUI>},
    {L"Cst_H_CenterLayout", Make<CCst_H_CenterLayoutUI>},
    {L"Cst_V_CenterLayout", Make<CCst_V_CenterLayoutUI>},
    {L"Cst_HPopCard", Make<CCst_HPopCardUI>},
    {L"Cst_VPop", Make<CCst_VPopUI>},
    {L"Cst_TabCo", Make<CCst_TabCoUI>},
    {L"Cst_V_H_AdjLayout", Make<CCst_V_H_AdjLayoutUI>},
    {L"Cst_ValueEdit", Make<CCst_ValueEdit_UI>},
    {L"Cst_Edit", Make<CCst_Edit_UI>},
    {L"Cst_ValAdjModual", Make<CCst_ValAdjModual_UI>},
    {L"Cst_TxVAM", Make<CCst_TxVAM_UI>},
    {L"Cst_H4V3CO", Make<CCst_H4V3CO_UI>},
    {L"ControlEx", Make<UIControlEx>},
    {L"Cst_Pic_Card", Make<CCst_Pic_CardUI>},
    {L"Cst_Option", Make<CCst_OptionUI>},
    {L"FB_Collocation_List", Make<FB_Collocation_List>},
};

}  // namespace

CControlUI *CControlFactory::CreateControl(const wchar_t *className)
{
  for (const auto &c : kControls)
    if (ui::EqualsNoCase(className, c.skinClass))
      return c.make();
  return nullptr;
}
