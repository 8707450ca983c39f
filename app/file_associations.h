// The 18 archive extensions as file types of this desktop: per user, each extension's MIME type
// gets this program's applications entry as its default ("xdg-mime default"), and the default it
// had before is kept in the association key so that it can be given back.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_settings.h"
#include "app/desktop_integration.h"

namespace orvix::app {

// The MIME type of each extension, in the order of kAssociationExtensions. ".lha" and ".lzh"
// share one; ".arc", ".bh", ".uu" and ".xxe" are ours (MimePackageXml).
inline constexpr std::array<std::string_view, kAssociationExtensions.size()> kAssociationMimeTypes = {{
    "application/x-ace",
    "application/x-arc",
    "application/x-arj",
    "application/x-bh",
    "application/vnd.ms-cab-compressed",
    "application/gzip",
    "application/x-java-archive",
    "application/x-lha",
    "application/x-lha",
    "application/vnd.rar",
    "application/x-tar",
    "application/x-compressed-tar",
    "text/x-uuencode",
    "text/x-uu",
    "text/x-xxencode",
    "application/x-compress",
    "application/zip",
    "application/x-zoo",
}};

// The freedesktop.org MIME package that defines our own types (app/data/orvix-archives.xml),
// and the file name it is installed under (xdg-mime wants a vendor prefix).
std::string_view MimePackageXml();
inline constexpr std::string_view kMimePackageFile = "orvix-archives.xml";
bool IsOurMimeType(std::string_view mime);

// The MIME types of the extensions flagged in s, each once, in table order; none while
// associations are switched off.
std::vector<std::string> AssociatedMimeTypes(const AppSettings& s);

// mimeapps.list text with desktop_id taken out of mime's "[Default Applications]" entry (the
// entry goes when nothing is left in it); the rest of the text as it was.
std::string WithoutDefaultApplication(const std::string& text, std::string_view mime, std::string_view desktop_id);

// What the configuration dialog changed on the association page, put into effect: the flags of
// the extensions whose box changed, and all of them when "Enable file associations" changed.
// Associating records the type's previous default and makes ours the default; giving an
// extension up restores the recorded default, or takes ours out. The applications entry lists
// the associated types. Extensions the dialog did not touch keep what another program may have
// done meanwhile. Without a writable association store nothing is done. False when something
// could not be written.
bool ApplyFileAssociations(SettingsStore& store, const TDesktopPlaces& places, const AppSettings& opened,
                           const AppSettings& edited);

}  // namespace orvix::app
