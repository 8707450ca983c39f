// File associations per user: the MIME types of the 18 extensions, our own MIME package, and
// the association flow run against the real xdg-mime in a temporary home.
#include "app/file_associations.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "app/configuration.h"
#include "app/tests/temp_home.h"
#include "app/tests/temp_registry.h"
#include "platform/desktop_files.h"

namespace orvix::app {
namespace {

using orvix::testing::TempHome;

TEST(FileAssociations, ExtensionsOfOneTypeAreTiedAndOurTypesComeFromOurPackage) {
  for (size_t i = 0; i < kAssociationExtensions.size(); ++i) {
    const std::string_view flag = kAssociationExtensions[i].flag;
    const int tied = TiedAssociation(i);
    if (flag == "Lha" || flag == "Lzh")
      EXPECT_EQ(kAssociationExtensions[tied].flag, flag == "Lha" ? "Lzh" : "Lha");
    else
      EXPECT_EQ(tied, -1) << flag;
  }
  // The four types the desktop lacks are defined by our package, each with its glob.
  const std::string xml(MimePackageXml());
  const struct {
    std::string_view ext;
    std::string_view mime;
  } ours[] = {{".arc", "application/x-arc"}, {".bh", "application/x-bh"}, {".uu", "text/x-uu"},
              {".xxe", "text/x-xxencode"}};
  for (const auto& o : ours) {
    EXPECT_TRUE(IsOurMimeType(o.mime)) << o.mime;
    EXPECT_NE(xml.find("<mime-type type=\"" + std::string(o.mime) + "\">"), std::string::npos) << o.mime;
    EXPECT_NE(xml.find("<glob pattern=\"*" + std::string(o.ext) + "\"/>"), std::string::npos) << o.ext;
  }
  EXPECT_FALSE(IsOurMimeType("application/zip"));

  AppSettings s;
  SetAssociation(s, 8, true);   // .lzh, and with it .lha
  SetAssociation(s, 16, true);  // .zip
  EXPECT_EQ(AssociatedMimeTypes(s), (std::vector<std::string>{"application/x-lha", "application/zip"}));
  s.EnableAssociations = false;
  EXPECT_TRUE(AssociatedMimeTypes(s).empty());
}

TEST(FileAssociations, TakingOurDefaultOutOfMimeappsListLeavesTheRest) {
  const std::string head = "[Added Associations]\napplication/zip=orvix.desktop;\n[Default Applications]\n";
  const struct {
    std::string entry;
    std::string left;
  } cases[] = {
      {"application/zip=orvix.desktop\n", ""},
      {"application/zip=orvix.desktop;other.desktop;\n", "application/zip=other.desktop;\n"},
      {"application/zip=other.desktop\n", "application/zip=other.desktop;\n"},
      {"application/zipx=orvix.desktop\n", "application/zipx=orvix.desktop\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WithoutDefaultApplication(head + c.entry + "text/plain=ed.desktop\n", "application/zip", "orvix.desktop"),
              head + c.left + "text/plain=ed.desktop\n")
        << c.entry;
}

class AssociationFlowTest : public orvix::testing::TempRegistryTest {
 protected:
  void SetUp() override {
    TempRegistryTest::SetUp();
    if (!platform::FindProgram("xdg-mime") || !platform::FindProgram("update-mime-database"))
      GTEST_SKIP() << "xdg-mime or update-mime-database is not installed";
    home_ = std::make_unique<TempHome>();
    // xdg-mime only reports a default whose program exists.
    const std::string program = *home_ / "opt/orvix";
    std::filesystem::create_directories(*home_ / "opt");
    std::ofstream(program) << "#!/bin/sh\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    places_ = TDesktopPlaces::FromEnvironment(program);
    places_.mark_trusted = false;
    store_ = std::make_unique<SettingsStore>(*registry_, SettingsOptions{});
    ASSERT_TRUE(store_->WriteDefaultSettings());
    // Another program was the zip default before us.
    std::ofstream(*home_ / "usr/share/applications/other.desktop")
        << "[Desktop Entry]\nType=Application\nName=Other\nExec=/bin/true %f\nMimeType=application/zip;\n";
    ASSERT_EQ(platform::RunProgram({places_.xdg_mime, "default", "other.desktop", "application/zip"}), 0);
  }
  void TearDown() override {
    store_.reset();
    home_.reset();
    TempRegistryTest::TearDown();
  }

  std::string Default(const std::string& mime) {
    std::string text = platform::RunProgramOutput({places_.xdg_mime, "query", "default", mime}).value_or("");
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }
  std::string Text(const std::string& path) { return platform::ReadTextFile(path).value_or(""); }
  AppSettings Stored() {
    AppSettings s;
    store_->LoadSettings(s);
    return s;
  }
  // One OK of the dialog: the store as it is, with edit applied.
  void Apply(const std::function<void(AppSettings&)>& edit) {
    const AppSettings opened = Stored();
    AppSettings edited = opened;
    edit(edited);
    ASSERT_TRUE(ApplyFileAssociations(*store_, places_, opened, edited));
  }
  std::optional<platform::RegValue> Record(std::string_view ext, std::string_view name) {
    return registry_->OpenKeyReadOnly(platform::HKEY_CURRENT_USER,
                                      "Software\\Orvix\\FileAssociations\\" + std::string(ext))
        ->ReadValue(name);
  }

  std::unique_ptr<TempHome> home_;
  TDesktopPlaces places_;
  std::unique_ptr<SettingsStore> store_;
};

TEST_F(AssociationFlowTest, AssociatingRecordsThePreviousDefaultAndGivingUpRestoresIt) {
  const std::string entry = places_.applications_folder + "/orvix.desktop";
  Apply([](AppSettings& s) {
    SetAssociation(s, 16, true);  // .zip
    SetAssociation(s, 1, true);   // .arc, a type of our package
    SetAssociation(s, 7, true);   // .lha and .lzh
  });
  const AppSettings s = Stored();
  for (const char* flag : {"Zip", "Arc", "Lha", "Lzh"}) {
    const size_t i = std::find_if(kAssociationExtensions.begin(), kAssociationExtensions.end(),
                                  [&](const auto& e) { return e.flag == flag; }) -
                     kAssociationExtensions.begin();
    EXPECT_TRUE(s.Associations[i]) << flag;
  }
  EXPECT_EQ(std::count(s.Associations.begin(), s.Associations.end(), true), 4);
  EXPECT_EQ(Record(".zip", "Exist")->integer, 1);
  EXPECT_EQ(Record(".zip", "Type")->text, "other.desktop");
  EXPECT_EQ(Record(".arc", "Exist")->integer, 0);  // nothing was the default before
  for (const char* mime : {"application/zip", "application/x-arc", "application/x-lha"})
    EXPECT_EQ(Default(mime), "orvix.desktop") << mime;
  // Our package is installed per user: the desktop now knows .arc files.
  EXPECT_NE(Text(*home_ / "home/.local/share/mime/globs2").find("application/x-arc:*.arc"), std::string::npos);
  // The entry names the types; with the menu box off it serves the associations unseen.
  EXPECT_NE(Text(entry).find("\nMimeType=application/x-arc;application/x-lha;application/zip;\n"),
            std::string::npos);
  EXPECT_NE(Text(entry).find("\nNoDisplay=true\n"), std::string::npos);

  // Giving up .zip restores the other program, .arc (no earlier default) loses its default.
  Apply([](AppSettings& e) {
    SetAssociation(e, 16, false);
    SetAssociation(e, 1, false);
  });
  EXPECT_EQ(Default("application/zip"), "other.desktop");
  EXPECT_EQ(Text(places_.mimeapps_file).find("application/x-arc="), std::string::npos);
  EXPECT_EQ(Record(".zip", "Exist")->integer, 0);
  EXPECT_EQ(Default("application/x-lha"), "orvix.desktop");
  EXPECT_NE(Text(entry).find("\nMimeType=application/x-lha;\n"), std::string::npos);

  // Switching associations off gives up the rest; nothing is left for the entry to do.
  Apply([](AppSettings& e) { e.EnableAssociations = false; });
  EXPECT_EQ(Text(places_.mimeapps_file).find("orvix.desktop"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(entry));
  const AppSettings off = Stored();
  EXPECT_EQ(std::count(off.Associations.begin(), off.Associations.end(), true), 0);
}

TEST_F(AssociationFlowTest, ExtensionsTheDialogDidNotTouchKeepWhatAnotherProgramDid) {
  const AppSettings opened = Stored();
  // Meanwhile another window associates .rar.
  AppSettings other = opened;
  SetAssociation(other, 9, true);
  ASSERT_TRUE(ApplyFileAssociations(*store_, places_, opened, other));
  AppSettings edited = opened;
  SetAssociation(edited, 16, true);
  ASSERT_TRUE(ApplyFileAssociations(*store_, places_, opened, edited));
  const AppSettings s = Stored();
  EXPECT_TRUE(s.Associations[9]);
  EXPECT_TRUE(s.Associations[16]);
  EXPECT_EQ(Default("application/vnd.rar"), "orvix.desktop");
  EXPECT_NE(Text(places_.applications_folder + "/orvix.desktop").find("\nMimeType=application/vnd.rar;application/zip;\n"),
            std::string::npos);
  // Nothing changed: nothing is run or written.
  const std::string mimeapps = Text(places_.mimeapps_file);
  ASSERT_TRUE(ApplyFileAssociations(*store_, places_, s, s));
  EXPECT_EQ(Text(places_.mimeapps_file), mimeapps);
}

}  // namespace
}  // namespace orvix::app
