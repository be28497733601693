/*
 * Checks the factory against every table entry, with the names written in mixed case, by the class
 * text of what it returns; names of inner parts, the kit's stock classes, the empty string and a
 * truncated name must all give null.
 */
#include <gtest/gtest.h>

#include <memory>

#include "control_factory.h"

namespace {

TEST(ControlFactoryTest, OwnClassesInAnyCaseAndNothingElse)
{
  // Skin class, and the class text of what it makes.
  const wchar_t *own[][2] = {
      {L"Cst_Drawer", L"CCst_DrawerUI"},
      {L"cst_button", L"CCst_ButtonUI"},
      {L"CST_LABEL", L"CCst_LabelUI"},
      {L"Cst_H_CenterLayout", L"CCst_H_CenterLayoutUI"},
      {L"Cst_V_CenterLayout", L"CCst_V_CenterLayoutUI"},
      {L"Cst_HPopCard", L"CCst_HPopCardUI"},
      {L"cst_vpop", L"CCst_VPopUI"},
      {L"Cst_TabCo", L"CCst_TabCoUI"},
      {L"Cst_V_H_AdjLayout", L"CCst_VerticalLayoutUI"},
      {L"Cst_ValueEdit", L"CCst_ValueEdit_UI"},
      {L"Cst_Edit", L"CCst_Edit_UI"},
      {L"Cst_ValAdjModual", L"CCst_ValAdjModual_UI"},
      {L"Cst_TxVAM", L"CCst_TxVAM_UI"},
      {L"Cst_H4V3CO", L"CCst_H4V3CO_UI"},
      {L"controlex", L"UIControlEx"},
      {L"Cst_Pic_Card", L"CCst_Pic_CardUI"},
      {L"Cst_Option", L"CCst_OptionUI"},
      {L"fb_collocation_list", L"FB_Collocation_List"},
  };
  CControlFactory factory;
  for (auto &c : own) {
    // The factory hands over ownership, so each made control is deleted when its loop step ends.
    std::unique_ptr<CControlUI> made(factory.CreateControl(c[0]));
    ASSERT_NE(made, nullptr) << c[0];
    // Cst_V_H_AdjLayout is expected to report the vertical layout's class text, which is why the
    // check goes by GetClass and not by the skin name.
    EXPECT_EQ(made->GetClass(), c[1]);
  }
  // Names of parts only other controls build, and the kit's stock classes.
  for (const wchar_t *name : {L"Cst_Slider", L"Cst_Option_BK", L"Cst_VerticalLayout", L"Option_Item_3", L"Button",
                              L"VerticalLayout", L"Label", L"", L"Cst_Drawe"})
    EXPECT_EQ(factory.CreateControl(name), nullptr) << name;
}

}  // namespace
