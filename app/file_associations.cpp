#include "app/file_associations.h"

#include <algorithm>
#include <sstream>

#include "platform/desktop_files.h"
#include "platform/temp_files.h"

namespace orvix::app {

namespace {

using platform::RegTransaction;
using platform::RegValue;

platform::KeyPath AssociationsKey() {
  return *platform::ParseKeyPath(std::string(kOrvixKey) + "\\" + std::string(kAssociationsSection));
}

platform::KeyPath RecordKey(size_t index) {
  platform::KeyPath key = AssociationsKey();
  key.emplace_back(kAssociationExtensions[index].subkey);
  return key;
}

bool ReadFlag(RegTransaction& t, const platform::KeyPath& key, std::string_view name) {
  const auto value = t.ReadValue(key, name);
  return value && value->type == platform::RegType::Integer && value->integer == 1;
}

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text;
}

// One extension's step, worked out before anything is run.
struct TStep {
  size_t index;
  bool associate;
};

}  // namespace

bool IsOurMimeType(std::string_view mime) {
  return mime == kAssociationMimeTypes[1] || mime == kAssociationMimeTypes[3] || mime == kAssociationMimeTypes[13] ||
         mime == kAssociationMimeTypes[14];
}

std::vector<std::string> AssociatedMimeTypes(const AppSettings& s) {
  std::vector<std::string> types;
  if (!s.EnableAssociations) return types;
  for (size_t i = 0; i < kAssociationMimeTypes.size(); ++i) {
    const std::string mime(kAssociationMimeTypes[i]);
    if (s.Associations[i] && std::find(types.begin(), types.end(), mime) == types.end()) types.push_back(mime);
  }
  return types;
}

std::string WithoutDefaultApplication(const std::string& text, std::string_view mime, std::string_view desktop_id) {
  std::stringstream lines(text);
  std::string out, section;
  const std::string prefix = std::string(mime) + "=";
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("[")) section = line;
    if (section == "[Default Applications]" && line.starts_with(prefix)) {
      std::stringstream ids(line.substr(prefix.size()));
      std::string kept;
      for (std::string id; std::getline(ids, id, ';');)
        if (!id.empty() && id != desktop_id) kept += id + ";";
      if (kept.empty()) continue;
      line = prefix + kept;
    }
    out += line + "\n";
  }
  return out;
}

bool ApplyFileAssociations(SettingsStore& store, const TDesktopPlaces& places, const AppSettings& opened,
                           const AppSettings& edited) {
  if (!store.HasMachineWriteAccess()) return true;
  const bool enable_changed = opened.EnableAssociations != edited.EnableAssociations;
  std::vector<TStep> steps;
  for (size_t i = 0; i < kAssociationExtensions.size(); ++i) {
    if (!edited.EnableAssociations) {
      if (enable_changed || opened.Associations[i] != edited.Associations[i]) steps.push_back({i, false});
    } else if (enable_changed || opened.Associations[i] != edited.Associations[i]) {
      steps.push_back({i, edited.Associations[i]});
    }
  }
  if (steps.empty()) return true;

  const bool desktop = places.enabled && !places.xdg_mime.empty();
  const std::string desktop_id(kShortcutFile);
  // The type's default before this change, for the extensions about to be associated.
  std::vector<std::string> previous(kAssociationExtensions.size());
  if (desktop) {
    for (const TStep& step : steps)
      if (step.associate)
        previous[step.index] =
            Trimmed(platform::RunProgramOutput({places.xdg_mime, "query", "default",
                                                std::string(kAssociationMimeTypes[step.index])})
                        .value_or(""));
  }

  // The flags and records, in one transaction; then what the desktop must be told.
  std::vector<std::string> to_claim, to_release;
  std::vector<std::pair<std::string, std::string>> to_restore;  // mime, desktop id
  AppSettings now = edited;
  bool ok = store.Registry().Write(store.Options().association_hive, [&](RegTransaction& t) {
    to_claim.clear();
    to_release.clear();
    to_restore.clear();
    const platform::KeyPath key = AssociationsKey();
    if (!t.CreateKey(key)) return false;
    for (size_t i = 0; i < kAssociationExtensions.size(); ++i)
      now.Associations[i] = ReadFlag(t, key, kAssociationExtensions[i].flag);
    for (const TStep& step : steps) {
      const std::string flag(kAssociationExtensions[step.index].flag);
      const std::string mime(kAssociationMimeTypes[step.index]);
      const platform::KeyPath record = RecordKey(step.index);
      if (!t.CreateKey(record)) return false;
      const bool was = now.Associations[step.index];
      if (!t.WriteValue(key, RegValue::Bool(flag, step.associate))) return false;
      now.Associations[step.index] = step.associate;
      if (step.associate) {
        if (was) continue;
        // An earlier record stays when the type is ours already.
        const std::string& before = previous[step.index];
        if (!before.empty() && before != desktop_id &&
            (!t.WriteValue(record, RegValue::Bool("Exist", true)) ||
             !t.WriteValue(record, RegValue::String("Type", before))))
          return false;
        to_claim.push_back(mime);
        continue;
      }
      if (!t.ReadValue(record, "Exist") && !t.WriteValue(record, RegValue::Bool("Exist", false))) return false;
      if (ReadFlag(t, record, "Exist")) {
        if (!t.WriteValue(record, RegValue::Bool("Exist", false))) return false;
        const auto type = t.ReadValue(record, "Type");
        if (type && !type->text.empty()) to_restore.emplace_back(mime, type->text);
      } else if (was) {
        to_release.push_back(mime);
      }
    }
    return true;
  });
  if (!ok || !desktop) return ok;

  // A type another extension still holds (".lha" and ".lzh") stays ours.
  const std::vector<std::string> held = AssociatedMimeTypes(now);
  const auto still_held = [&held](const std::string& mime) {
    return std::find(held.begin(), held.end(), mime) != held.end();
  };
  if (std::any_of(to_claim.begin(), to_claim.end(), [](const std::string& m) { return IsOurMimeType(m); })) {
    const std::string installed = places.mime_packages_folder + "/" + std::string(kMimePackageFile);
    if (platform::ReadTextFile(installed) != std::string(MimePackageXml())) {
      // xdg-mime installs from a file named as the package is to be named.
      const std::string folder = platform::MakeTempDir("mime");
      const std::string staged = folder + "/" + std::string(kMimePackageFile);
      ok &= !folder.empty() && platform::WriteTextFile(staged, std::string(MimePackageXml()), 0644) &&
            platform::RunProgram({places.xdg_mime, "install", "--mode", "user", staged}) == 0;
      if (!folder.empty()) platform::RemoveTree(folder);
    }
  }
  // The applications entry lists the types before it is made their default.
  AppSettings entry = now;
  ok &= ApplyMenuEntry(entry, places);
  std::vector<std::string> claim = {places.xdg_mime, "default", desktop_id};
  for (const std::string& mime : to_claim)
    if (std::find(claim.begin(), claim.end(), mime) == claim.end()) claim.push_back(mime);
  if (claim.size() > 3) ok &= platform::RunProgram(claim) == 0;
  for (const auto& [mime, id] : to_restore)
    if (!still_held(mime)) ok &= platform::RunProgram({places.xdg_mime, "default", id, mime}) == 0;
  std::string mimeapps = platform::ReadTextFile(places.mimeapps_file).value_or("");
  const std::string before = mimeapps;
  for (const std::string& mime : to_release)
    if (!still_held(mime)) mimeapps = WithoutDefaultApplication(mimeapps, mime, desktop_id);
  if (mimeapps != before) ok &= platform::WriteTextFile(places.mimeapps_file, mimeapps, 0644);
  return ok;
}

}  // namespace orvix::app
