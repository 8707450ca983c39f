#include "engine/formats/cab/cab_gcab_build.h"

#include <libgcab.h>

namespace orvix::cab {
namespace {

// Owns one GObject reference.
template <class T>
struct Ref {
  T* p = nullptr;
  explicit Ref(T* ptr) : p(ptr) {}
  ~Ref() {
    if (p) g_object_unref(p);
  }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
};

bool Fail(GError* error, std::string& why) {
  why = error && error->message ? error->message : "cabinet library error";
  if (error) g_error_free(error);
  return false;
}

}  // namespace

bool BuildCabinet(const std::vector<CabSourceFile>& files, bool mszip, const std::string& path, std::string& why) {
  GError* error = nullptr;
  Ref<GCabCabinet> cabinet(gcab_cabinet_new());
  const gint type = mszip ? GCAB_COMPRESSION_MSZIP : GCAB_COMPRESSION_NONE;
  GCabFolder* folder = nullptr;
  int64_t in_folder = 0;
  for (const CabSourceFile& f : files) {
    // Each file's blocks start afresh where it would overrun the folder.
    const int64_t blocks = (in_folder + f.size + kCabBlockSize - 1) / kCabBlockSize;
    if (!folder || blocks > kCabMaxFolderBytes / kCabBlockSize) {
      Ref<GCabFolder> made(gcab_folder_new(type));
      if (!gcab_cabinet_add_folder(cabinet.p, made.p, &error)) return Fail(error, why);
      folder = made.p;  // the cabinet holds its own reference
      in_folder = 0;
    }
    Ref<GFile> source(g_file_new_for_path(f.disk_path.c_str()));
    Ref<GCabFile> file(gcab_file_new_with_file(f.name.c_str(), source.p));
    gcab_file_set_attributes(file.p, f.attributes);
    GDateTime* when = g_date_time_new_from_unix_local(f.mtime);
    if (when) {
      gcab_file_set_date_time(file.p, when);
      g_date_time_unref(when);
    }
    if (!gcab_folder_add_file(folder, file.p, FALSE, nullptr, &error)) return Fail(error, why);
    in_folder += f.size;
  }
  Ref<GFile> target(g_file_new_for_path(path.c_str()));
  Ref<GFileOutputStream> out(g_file_replace(target.p, nullptr, FALSE, G_FILE_CREATE_PRIVATE, nullptr, &error));
  if (!out.p) return Fail(error, why);
  if (!gcab_cabinet_write_simple(cabinet.p, G_OUTPUT_STREAM(out.p), nullptr, nullptr, nullptr, &error))
    return Fail(error, why);
  if (!g_output_stream_close(G_OUTPUT_STREAM(out.p), nullptr, &error)) return Fail(error, why);
  return true;
}

}  // namespace orvix::cab
