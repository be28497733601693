/*
 * Turns skin XML into a control tree with TinyXML. CreateFromText parses the text, applies the
 * Window root's size, caption and fonts to the paint manager, and hands the first control element
 * to Build, which recurses over the child elements. Create only reads the file under the resource
 * path and passes its text on. Failures leave a text for GetLastError.
 */
#include "ui_builder.h"

#include <tinyxml.h>

#include "platform_files.h"
#include "platform_text.h"
#include "ui_attr.h"
#include "ui_container.h"
#include "ui_controls.h"
#include "ui_list.h"
#include "ui_manager.h"

namespace {

std::wstring Wide(const char *utf8) { return mfplat::Utf8ToWide(utf8 ? utf8 : ""); }

// When both the callback and the stock list reject a class, the result is null and the element's
// whole subtree is dropped. Child elements of a control that is not a container are never built.
CControlUI *Build(const TiXmlElement *node, IDialogBuilderCallback *callback)
{
  std::wstring cls = Wide(node->Value());
  CControlUI *control = callback ? callback->CreateControl(cls.c_str()) : nullptr;
  if (!control)
    control = CreateStockControl(cls.c_str());
  if (!control)
    return nullptr;
  if (auto *box = dynamic_cast<CContainerUI *>(control)) {
    for (const TiXmlElement *c = node->FirstChildElement(); c; c = c->NextSiblingElement())
      if (CControlUI *child = Build(c, callback))
        if (!box->Add(child))
          delete child;  // a container that takes no more children refuses it
  }
  for (const TiXmlAttribute *a = node->FirstAttribute(); a; a = a->Next())
    control->SetAttribute(Wide(a->Name()).c_str(), Wide(a->Value()).c_str());
  return control;
}

void AddFont(const TiXmlElement *font, CPaintManagerUI *manager)
{
  // TinyXML leaves these defaults when an attribute is missing or not a number, so a font without
  // an id can only become the default.
  int id = -1, size = 12;
  font->QueryIntAttribute("id", &id);
  font->QueryIntAttribute("size", &size);
  const char *bold = font->Attribute("bold");
  const char *deflt = font->Attribute("default");
  std::wstring name = Wide(font->Attribute("name"));
  bool isBold = bold && ui::ParseBool(Wide(bold).c_str());
  // Without a screen the metric height is the point size.
  if (deflt && ui::ParseBool(Wide(deflt).c_str()))
    manager->SetDefaultFont(name.c_str(), size, isBold, size);
  if (id >= 0)
    manager->AddFont(id, name.c_str(), size, isBold, size);
}

}  // namespace

CControlUI *CreateStockControl(const wchar_t *cls)
{
  using ui::EqualsNoCase;
  if (EqualsNoCase(cls, L"Control"))
    return new CControlUI;
  // Label and Text build the same control.
  if (EqualsNoCase(cls, L"Label") || EqualsNoCase(cls, L"Text"))
    return new CLabelUI;
  if (EqualsNoCase(cls, L"Button"))
    return new CButtonUI;
  if (EqualsNoCase(cls, L"Option"))
    return new COptionUI;
  if (EqualsNoCase(cls, L"Progress"))
    return new CProgressUI;
  if (EqualsNoCase(cls, L"Slider"))
    return new CSliderUI;
  if (EqualsNoCase(cls, L"RichEdit"))
    return new CRichEditUI;
  if (EqualsNoCase(cls, L"Container"))
    return new CContainerUI;
  if (EqualsNoCase(cls, L"HorizontalLayout"))
    return new CHorizontalLayoutUI;
  if (EqualsNoCase(cls, L"VerticalLayout"))
    return new CVerticalLayoutUI;
  if (EqualsNoCase(cls, L"List"))
    return new CListUI;
  if (EqualsNoCase(cls, L"ListLabelElement"))
    return new CListLabelElementUI;
  if (EqualsNoCase(cls, L"ListTextElement"))
    return new CListTextElementUI;
  if (EqualsNoCase(cls, L"Combo"))
    return new CComboUI;
  return nullptr;
}

CControlUI *CDialogBuilder::Create(const wchar_t *skinFile, IDialogBuilderCallback *callback,
                                   CPaintManagerUI *manager)
{
  std::string xml;
  // The skin name is appended straight to the resource path; no separator is added.
  std::wstring path = CPaintManagerUI::GetResourcePath() + skinFile;
  if (!mfplat::ReadWholeFile(path, xml)) {
    m_error = "cannot read the skin file";
    return nullptr;
  }
  return CreateFromText(xml, callback, manager);
}

CControlUI *CDialogBuilder::CreateFromText(const std::string &xml, IDialogBuilderCallback *callback,
                                           CPaintManagerUI *manager)
{
  m_error.clear();
  TiXmlDocument doc;
  doc.Parse(xml.c_str(), nullptr, TIXML_ENCODING_UTF8);
  if (doc.Error()) {
    m_error = doc.ErrorDesc() ? doc.ErrorDesc() : "bad skin";
    return nullptr;
  }
  const TiXmlElement *root = doc.RootElement();
  if (!root) {
    m_error = "empty skin";
    return nullptr;
  }
  // The root's tag is compared case-sensitively. Any root other than Window is built as the
  // control itself, and if its class is unknown, null comes back with no error text.
  if (std::string(root->Value()) != "Window")
    return Build(root, callback);
  if (manager) {
    if (const char *size = root->Attribute("size")) {
      KSize sz = ui::ParseSize(Wide(size).c_str());
      manager->SetInitSize(sz.cx, sz.cy);
    }
    if (const char *caption = root->Attribute("caption"))
      manager->SetCaptionRect(ui::ParseRect(Wide(caption).c_str()));
  }
  CControlUI *result = nullptr;
  // Only the first element of a known class becomes the control. An unknown one is skipped and the
  // next one tried, and any later controls are ignored.
  for (const TiXmlElement *c = root->FirstChildElement(); c; c = c->NextSiblingElement()) {
    std::string tag = c->Value();
    if (tag == "Font") {
      if (manager)
        AddFont(c, manager);
    } else if (tag == "Default" || tag == "Image" || tag == "Style") {
      continue;
    } else if (!result) {
      result = Build(c, callback);
    }
  }
  if (!result)
    m_error = "no control in the skin";
  return result;
}
