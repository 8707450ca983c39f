#include "engine/zip/zip_format.h"

#include "engine/zip/zip_detection.h"
#include "engine/zip/zip_extractor.h"
#include "engine/zip/zip_listing.h"
#include "engine/zip/zip_method_names.h"
#include "engine/zip/zip_writer.h"

namespace orvix::zip {
namespace {

constexpr TVolumeNaming kZipVolumes{.letter = 0, .default_extension = "Zip"};
constexpr TVolumeNaming kJarVolumes{.letter = 'j', .default_extension = "Jar"};

constexpr TArcTypeRow kTypes[] = {
    {.type = atZip,
     .uses = kUseExtract | kUseTest | kUseWrite | kUseAddDelete | kUseSfx | kUsePassword | kUseComment,
     .extractor = "dorUnZip",
     .writer = "dorZip",
     .setup = TExtractorSetup::kCopyCommentAndDirectory,
     .volumes = kZipVolumes,
     .traditional_encryption = true,
     .entry_checksums = true,
     .new_names = ".zip",
     .method_choice = true,
     .compression_levels = true},
    {.type = atZipExe,
     .uses = kUseExtract | kUseTest | kUseComment,
     .extractor = "dorUnZip",
     .setup = TExtractorSetup::kCopyCommentAndDirectory,
     .volumes = kZipVolumes,
     .traditional_encryption = true,
     .entry_checksums = true},
    {.type = atZipDS,
     .uses = kUseExtract | kUseTest,
     .extractor = "dorUnZip",
     .setup = TExtractorSetup::kCopyCommentAndDirectory,
     .volumes = kZipVolumes,
     .traditional_encryption = true,
     .removable_volumes = true,
     .entry_checksums = true},
    {.type = atZipMV,
     .uses = kUseExtract | kUseTest,
     .extractor = "dorUnZip",
     .setup = TExtractorSetup::kCopyCommentAndDirectory,
     .volumes = kZipVolumes,
     .traditional_encryption = true,
     .removable_volumes = true,
     .entry_checksums = true},
    {.type = atJar,
     .uses = kUseExtract | kUseTest | kUseWrite | kUseAddDelete | kUseSfx | kUsePassword,
     .extractor = "dorUnJar",
     .writer = "dorJar",
     .setup = TExtractorSetup::kCopyCommentBuffer,
     .volumes = kJarVolumes,
     .traditional_encryption = true,
     .entry_checksums = true,
     .new_names = ".jar",
     .method_choice = true,
     .compression_levels = true},
    // A JAR inside an executable is tested, not extracted: the JAR extractor reads plain JARs.
    {.type = atJarExe, .uses = kUseTest, .volumes = kJarVolumes, .traditional_encryption = true,
     .entry_checksums = true},
};

}  // namespace

constinit const TFormatRow kZipFormat{
    .family = "zip",
    .types = kTypes,
    .detection = &kZipDetection,
    .list = ListZip,
    .method_name = ZipMethodName,
    .volumes = true,
    .encryption = true,
    .make_extractor = MakeZipExtractor,
    .make_writer = MakeZipWriter,
};

}  // namespace orvix::zip
