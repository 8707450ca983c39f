// What the main window may do with an archive of a given type: the type tests behind the
// enabling rules, and the tables that name the extractor and the writer component for a type.
// Every rule lives in one table here; nothing else switches on the archive type.
#pragma once

#include <string_view>

#include "engine/core/arc_type.h"
#include "engine/core/format_table.h"

namespace orvix {

inline constexpr TArcTypeSet CommentableArcTypes{atZip, atZipExe};
inline constexpr TArcTypeSet WritableArcTypes{atBh, atCab, atGZip, atJar, atLha, atLzh, atTar, atZip};
inline constexpr TArcTypeSet ExtractableArcTypes{
    atAce,    atAceExe, atArc, atArcExe, atArj,    atArjExe, atBh,     atBhExe, atCab,
    atCabExe, atGZip,   atJar, atLha,    atLhaExe, atLzh,    atLzhExe, atRar,   atRarExe,
    atTar,    atUUE,    atZip, atZipExe, atZipDS,  atZipMV,  atZoo};
inline constexpr TArcTypeSet TestableArcTypes{atAce,    atAceExe, atArc,    atArcExe, atArj,    atArjExe,
                                              atBh,     atBhExe,  atGZip,   atJar,    atJarExe, atLha,
                                              atLhaExe, atLzh,    atLzhExe, atRar,    atRarExe, atTar,
                                              atUUE,    atZip,    atZipExe, atZipDS,  atZipMV,  atZoo};
inline constexpr TArcTypeSet SfxArcTypes{atAce, atArj, atBh, atJar, atLha, atLzh, atRar, atZip};
inline constexpr TArcTypeSet PasswordArcTypes{atBh, atJar, atZip};

constexpr bool IsValidArcType(TArcType t) {
  return !InvalidArcTypes.Contains(t);
}

// The engine components the window owns, by the window's names. `built` says whether the
// engine has the component yet: a command whose component is missing stays disabled rather
// than pretending to work.
struct TComponentSlot {
  std::string_view name;
  bool built;
};

struct TExtractorRoute {
  TArcTypeSet types;
  TComponentSlot component;
  TExtractorSetup setup;
};

inline constexpr TExtractorRoute kExtractorRoutes[] = {
    {{atAce}, {"dorUnACE", false}, TExtractorSetup::kPlain},
    {{atArc, atArcExe}, {"dorUnARC", false}, TExtractorSetup::kPlain},
    {{atArj, atArjExe}, {"dorUnArj", false}, TExtractorSetup::kPlain},
    {{atBh, atBhExe}, {"dorUnBh", false}, TExtractorSetup::kPlain},
    {{atCab}, {"dorUnCab", false}, TExtractorSetup::kPlain},
    {{atGZip}, {"dorUnGZIP", false}, TExtractorSetup::kPlain},
    {{atJar}, {"dorUnJar", false}, TExtractorSetup::kCopyCommentBuffer},
    {{atLha, atLhaExe, atLzh, atLzhExe}, {"dorUnLha", false}, TExtractorSetup::kPlain},
    {{atRar, atRarExe}, {"dorUnRar", false}, TExtractorSetup::kPlain},
    {{atTar}, {"dorUnTar", false}, TExtractorSetup::kPlain},
    {{atUUE}, {"dorUUDecode", false}, TExtractorSetup::kPlain},
    {{atZip, atZipExe, atZipDS, atZipMV}, {"dorUnZip", false}, TExtractorSetup::kCopyCommentAndDirectory},
    {{atZoo}, {"dorUnZoo", false}, TExtractorSetup::kPlain},
};

struct TWriterRoute {
  TArcTypeSet types;
  TComponentSlot component;
};

// GZIP is writable but has no writer for the open archive: commands that need one are
// disabled on it (see WriterAvailable).
inline constexpr TWriterRoute kWriterRoutes[] = {
    {{atBh}, {"dorBlakHole", false}},    {{atCab}, {"dorMakeCab", false}}, {{atJar}, {"dorJar", false}},
    {{atLha, atLzh}, {"dorLha", false}}, {{atTar}, {"dorTar", false}},     {{atZip}, {"dorZip", false}},
};

// The extractor route for a type; nullptr for the types nothing extracts.
const TExtractorRoute* ExtractorFor(TArcType type);
// The writer route for the open archive's type; nullptr when the type has none (GZIP too).
const TWriterRoute* WriterFor(TArcType type);

// A component of the route exists in the engine.
bool ExtractorAvailable(TArcType type);
bool WriterAvailable(TArcType type);

}  // namespace orvix
