// TfmConfig: the pages about the desktop around the program — Shell Extensions, File
// Associations, Tray Tool and Miscellaneous.
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <vector>

#include "app/configuration.h"
#include "app/windows/config_dialog.h"
#include "app/windows/qt_text.h"

namespace orvix::windows {

using app::AppSettings;
using app::TConfigPage;

namespace {

QGroupBox* Group(QWidget* parent, const QString& title, QVBoxLayout*& layout) {
  auto* box = new QGroupBox(title, parent);
  layout = new QVBoxLayout(box);
  return box;
}

// The setting's name as the control's object name: "&" and spaces dropped from nothing else.
const char* NameOf(bool AppSettings::*setting) {
  struct Named {
    bool AppSettings::*setting;
    const char* name;
  };
  static const Named kNames[] = {
      {&AppSettings::cmAddToArc, "cmAddToArc"},
      {&AppSettings::cmAddToFile, "cmAddToFile"},
      {&AppSettings::cmAddToExe, "cmAddToExe"},
      {&AppSettings::cmMailArchivePlus, "cmMailArchivePlus"},
      {&AppSettings::cmMailArchive, "cmMailArchive"},
      {&AppSettings::cmExtractTo, "cmExtractTo"},
      {&AppSettings::cmExtractHere, "cmExtractHere"},
      {&AppSettings::cmExtractToFolder, "cmExtractToFolder"},
      {&AppSettings::cmExtractMultipleTo, "cmExtractMultipleTo"},
      {&AppSettings::cmExtractMultiple, "cmExtractMultiple"},
      {&AppSettings::cmExtractMultipleSep, "cmExtractMultipleSep"},
      {&AppSettings::cmExtractMultipleToSep, "cmExtractMultipleToSep"},
      {&AppSettings::cmVirusScan, "cmVirusScan"},
      {&AppSettings::cmConvert, "cmConvert"},
      {&AppSettings::cmTest, "cmTest"},
      {&AppSettings::cmMakeExe, "cmMakeExe"},
      {&AppSettings::cmRepairZip, "cmRepairZip"},
      {&AppSettings::cmDDExtractTo, "cmDDExtractTo"},
      {&AppSettings::cmDDExtractHere, "cmDDExtractHere"},
      {&AppSettings::cmDDExtractToFolder, "cmDDExtractToFolder"},
      {&AppSettings::cmDDExtractMultipleTo, "cmDDExtractMultipleTo"},
      {&AppSettings::cmDDExtractMultiple, "cmDDExtractMultiple"},
      {&AppSettings::cmDDExtractMultipleSep, "cmDDExtractMultipleSep"},
      {&AppSettings::itArcTypeInfo, "itArcTypeInfo"},
      {&AppSettings::itDateInfo, "itDateInfo"},
      {&AppSettings::itPackedSizeInfo, "itPackedSizeInfo"},
      {&AppSettings::itUnpackedSizeInfo, "itUnpackedSizeInfo"},
      {&AppSettings::itNumFilesInfo, "itNumFilesInfo"},
      {&AppSettings::itRatioInfo, "itRatioInfo"},
      {&AppSettings::itShowListingInfo, "itShowListingInfo"},
  };
  for (const Named& n : kNames)
    if (n.setting == setting) return n.name;
  return "";
}

}  // namespace

void TfmConfig::BuildShellPage() {
  QVBoxLayout* page = nullptr;
  QWidget* body = AddPage(TConfigPage::kShellExtensions, page);
  // The context-menu groups mean something only with a file-manager integration installed;
  // the add defaults and the info-tip lines serve this program and the info tip, always.
  auto* menu = new QWidget(body);
  menu->setObjectName("contextMenuGroups");
  auto* menu_layout = new QVBoxLayout(menu);
  menu_layout->setContentsMargins(0, 0, 0, 0);
  QCheckBox* enable = Check(menu, tr("&Enable shell extensions"), &AppSettings::ShellExtensions, "ShellExtensions");
  menu_layout->addWidget(enable);
  auto* switched = new QWidget(menu);
  auto* switched_layout = new QVBoxLayout(switched);
  switched_layout->setContentsMargins(0, 0, 0, 0);
  switched_layout->addWidget(Check(switched, tr("Cascaded context &menu items"), &AppSettings::Cascade, "Cascade"));
  switched_layout->addWidget(
      Check(switched, tr("&Display icons in context menu"), &AppSettings::ShowIcon, "ShowIcon"));
  QVBoxLayout* items_layout = nullptr;
  QGroupBox* items = Group(switched, tr("Items to Show in Context Menu"), items_layout);
  auto* columns = new QHBoxLayout;
  const auto list = [&](const QString& title, const auto& choices) {
    QVBoxLayout* l = nullptr;
    QGroupBox* g = Group(items, title, l);
    for (const app::TSettingChoice& c : choices) l->addWidget(Check(g, Q(c.caption), c.setting, NameOf(c.setting)));
    columns->addWidget(g);
  };
  list(tr("Right Mouse Button Click"), app::kContextMenuClickChoices);
  list(tr("Right Mouse Button Drag Drop"), app::kContextMenuDragChoices);
  items_layout->addLayout(columns);
  switched_layout->addWidget(items);
  menu_layout->addWidget(switched);
  enabling_.push_back([enable, switched] { switched->setEnabled(enable->isChecked()); });
  page->addWidget(menu);
  if (!request_.facts.context_menu_installed) {
    menu->hide();
    auto* note = new QLabel(Q(app::kContextMenuMissingText), body);
    note->setObjectName("contextMenuNote");
    note->setWordWrap(true);
    page->addWidget(note);
  }

  auto* lower = new QHBoxLayout;
  QVBoxLayout* add_layout = nullptr;
  QGroupBox* add = Group(body, tr(" Default Add Options "), add_layout);
  auto* add_form = new QFormLayout;
  QStringList types, compressions;
  for (std::string_view t : app::kAddArchiveTypes) types << Q(t);
  for (std::string_view c : app::kAddCompressions) compressions << Q(c);
  add_form->addRow(tr("Store &Path Info"),
                   Combo(add, {tr("Relative Path"), tr("Full Path")}, &AppSettings::adPath, "adPath"));
  add_form->addRow(tr("&Archive Type"), Combo(add, types, &AppSettings::adArcType, "adArcType"));
  add_form->addRow(tr("Comp&ression"), Combo(add, compressions, &AppSettings::adCompression, "adCompression"));
  add_layout->addLayout(add_form);
  lower->addWidget(add);

  QVBoxLayout* tip_layout = nullptr;
  QGroupBox* tip = Group(body, tr(" Information to Display in InfoTip "), tip_layout);
  QCheckBox* listing = nullptr;
  for (const app::TSettingChoice& c : app::kInfoTipChoices) {
    QCheckBox* box = Check(tip, Q(c.caption), c.setting, NameOf(c.setting));
    tip_layout->addWidget(box);
    if (c.setting == &AppSettings::itShowListingInfo) listing = box;
  }
  auto* max_row = new QHBoxLayout;
  auto* max_label = new QLabel(tr("Ma&x no of files to show:"), tip);
  QSpinBox* max_files = Spin(tip, 1, 50, &AppSettings::MaxFilesInfo, "MaxFilesInfo");
  max_label->setBuddy(max_files);
  max_row->addWidget(max_label);
  max_row->addWidget(max_files);
  tip_layout->addLayout(max_row);
  tip_area_ = new QLabel(tr("Test area: rest the mouse here"), tip);
  tip_area_->setObjectName("tipTestArea");
  tip_area_->setFrameShape(QFrame::StyledPanel);
  tip_layout->addWidget(tip_area_);
  enabling_.push_back([this, listing, max_files] {
    max_files->setEnabled(listing->isChecked());
    tip_area_->setToolTip(Q(app::InfoTipPreview(Values())));
  });
  connect(max_files, &QSpinBox::valueChanged, this, &TfmConfig::UpdateEnabling);
  lower->addWidget(tip);
  page->addLayout(lower);
}

void TfmConfig::BuildAssociationsPage() {
  QVBoxLayout* page = nullptr;
  QWidget* body = AddPage(TConfigPage::kFileAssociations, page);
  QCheckBox* enable =
      Check(body, tr("&Enable file associations"), &AppSettings::EnableAssociations, "EnableAssociations");
  page->addWidget(enable);
  auto* rest = new QWidget(body);
  auto* rest_layout = new QVBoxLayout(rest);
  rest_layout->setContentsMargins(0, 0, 0, 0);
  rest_layout->addWidget(Check(rest, tr("Chec&k file associations every time Orvix starts"),
                               &AppSettings::CheckAssociations, "CheckAssociations"));
  QVBoxLayout* types_layout = nullptr;
  QGroupBox* types = Group(rest, tr("Archive Types"), types_layout);
  auto* grid = new QGridLayout;
  std::vector<QCheckBox*> boxes;
  for (size_t i = 0; i < app::kAssociationExtensions.size(); ++i) {
    const QString ext = Q(app::kAssociationExtensions[i].subkey);
    auto* box = new QCheckBox(i == 0 ? QString(".&ace") : ext, types);
    box->setObjectName("Assoc" + Q(app::kAssociationExtensions[i].flag));
    grid->addWidget(box, static_cast<int>(i % 6), static_cast<int>(i / 6));
    boxes.push_back(box);
    loaders_.push_back([box, i](const AppSettings& s) { box->setChecked(s.Associations[i]); });
    storers_.push_back([box, i](AppSettings& s) { s.Associations[i] = box->isChecked(); });
  }
  // Extensions that are one file type here move together.
  for (size_t i = 0; i < boxes.size(); ++i) {
    if (const int tied = app::TiedAssociation(i); tied >= 0)
      connect(boxes[i], &QCheckBox::toggled, boxes[tied], &QCheckBox::setChecked);
  }
  types_layout->addLayout(grid);
  auto* note = new QLabel(Q(app::kTiedAssociationsNote), types);
  note->setWordWrap(true);
  types_layout->addWidget(note);
  auto* buttons = new QHBoxLayout;
  auto* all = new QPushButton(tr("&Select All"), types);
  auto* none = new QPushButton(tr("&Deselect All"), types);
  all->setObjectName("selectAllAssociations");
  none->setObjectName("deselectAllAssociations");
  buttons->addWidget(all);
  buttons->addWidget(none);
  buttons->addStretch();
  types_layout->addLayout(buttons);
  connect(all, &QPushButton::clicked, this, [boxes] {
    for (QCheckBox* b : boxes) b->setChecked(true);
  });
  connect(none, &QPushButton::clicked, this, [boxes] {
    for (QCheckBox* b : boxes) b->setChecked(false);
  });
  rest_layout->addWidget(types);
  page->addWidget(rest);
  enabling_.push_back([enable, rest] { rest->setEnabled(enable->isChecked()); });
}

void TfmConfig::BuildTrayPage() {
  QVBoxLayout* page = nullptr;
  QWidget* body = AddPage(TConfigPage::kTrayTool, page);
  QCheckBox* enable = Check(body, tr("&Enable tray tool"), &AppSettings::EnableTray, "EnableTray");
  page->addWidget(enable);
  auto* rest = new QWidget(body);
  auto* rest_layout = new QVBoxLayout(rest);
  rest_layout->setContentsMargins(0, 0, 0, 0);
  QVBoxLayout* dbl_layout = nullptr;
  QGroupBox* dbl = Group(rest, tr("Double-click Tray Icon Action"), dbl_layout);
  Radios(dbl, dbl_layout, {tr("Show &Orvix"), tr("Show &Wizard"), tr("Show Manage &Backup Window")},
         &AppSettings::DoubleClick, "DoubleClick");
  rest_layout->addWidget(dbl);
  QVBoxLayout* recent_layout = nullptr;
  QGroupBox* recent = Group(rest, tr("Recent Files List"), recent_layout);
  QCheckBox* show_mru = Check(recent, tr("Show list of &recently opened archives in tray icon menu"),
                              &AppSettings::ShowMRU, "ShowMRU");
  recent_layout->addWidget(show_mru);
  auto* format = new QWidget(recent);
  auto* format_layout = new QVBoxLayout(format);
  format_layout->addWidget(new QLabel(tr("List format:"), format));
  Radios(format, format_layout, {tr("Show file &name only"), tr("Show &full path")}, &AppSettings::ListFormat,
         "ListFormat");
  recent_layout->addWidget(format);
  rest_layout->addWidget(recent);
  page->addWidget(rest);
  enabling_.push_back([enable, rest, show_mru, format] {
    rest->setEnabled(enable->isChecked());
    format->setEnabled(show_mru->isChecked());
  });
}

void TfmConfig::BuildMiscPage() {
  QVBoxLayout* page = nullptr;
  QWidget* body = AddPage(TConfigPage::kMiscellaneous, page);
  page->addWidget(Check(body, tr("&Show comments when opening archive files"), &AppSettings::CommentsOpen,
                        "CommentsOpen"));
  page->addWidget(
      Check(body, tr("Always have Orvix window stay on &top"), &AppSettings::StayOnTop, "StayOnTop"));
  page->addWidget(
      Check(body, tr("Show confirmation after compress"), &AppSettings::ConfirmCompress, "ConfirmCompress"));
  page->addWidget(Check(body, tr("Show confirmation after decompress"), &AppSettings::ConfirmDecompress,
                        "ConfirmDecompress"));
  QCheckBox* open = Check(body, tr("&Automatically show the open dialog box at startup"), &AppSettings::StartupOpen,
                          "StartupOpen");
  QCheckBox* wizard = Check(body, tr("Automatically show the &Wizard interface on startup"),
                            &AppSettings::StartupWizard, "StartupWizard");
  page->addWidget(open);
  page->addWidget(wizard);
  // Only a person's check (mouse or space bar) clears the other box; loading leaves both.
  connect(open, &QCheckBox::clicked, this, [wizard](bool on) {
    if (on) wizard->setChecked(false);
  });
  connect(wizard, &QCheckBox::clicked, this, [open](bool on) {
    if (on) open->setChecked(false);
  });

  QVBoxLayout* shortcuts_layout = nullptr;
  QGroupBox* shortcuts = Group(body, tr("Shortcuts"), shortcuts_layout);
  QCheckBox* desktop =
      Check(shortcuts, tr("Put Orvix shortcut on the &Desktop"), &AppSettings::ShortcutDesktop, "ShortcutDesktop");
  shortcuts_layout->addWidget(desktop);
  // No desktop folder, no desktop icons: the box would do nothing.
  desktop->setVisible(request_.facts.desktop_folder);
  shortcuts_layout->addWidget(Check(shortcuts, tr("Put Orvix shortcut in the Applications &Menu"),
                                    &AppSettings::ShortcutStartMenu, "ShortcutStartMenu"));
  page->addWidget(shortcuts);

  QVBoxLayout* mru_layout = nullptr;
  QGroupBox* mru = Group(body, tr("Most Recently Used Files"), mru_layout);
  auto* count_row = new QHBoxLayout;
  auto* count_label = new QLabel(tr("Number of files to show in &Recent Files list:"), mru);
  QSpinBox* count = Spin(mru, 0, 10, &AppSettings::MRUList, "MRUList");
  count_label->setBuddy(count);
  count_row->addWidget(count_label);
  count_row->addWidget(count);
  count_row->addStretch();
  mru_layout->addLayout(count_row);
  mru_layout->addWidget(
      Check(mru, tr("Clea&r obsolete items in Recent Files list on startup"), &AppSettings::ClearMRU, "ClearMRU"));
  page->addWidget(mru);
}

}  // namespace orvix::windows
