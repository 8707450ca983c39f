#include "platform/code_page.h"

#include <iconv.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>

namespace orvix::platform {

namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);  // iconv_open's failure value

// The configured OEM code page. The generation counter lets each thread notice a change
// without taking the lock on every conversion.
struct OemSetting {
  std::mutex mutex;
  std::string name = "CP437";
  std::atomic<uint64_t> generation{1};
};

OemSetting& Setting() {
  static OemSetting setting;
  return setting;
}

class Converter {
 public:
  Converter() = default;
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  ~Converter() { Close(); }

  bool Open(const std::string& to, const std::string& from) {
    Close();
    cd_ = iconv_open(to.c_str(), from.c_str());
    return cd_ != kNoConverter;
  }
  void Close() {
    if (cd_ != kNoConverter) iconv_close(cd_);
    cd_ = kNoConverter;
  }
  bool IsOpen() const { return cd_ != kNoConverter; }
  iconv_t Handle() const { return cd_; }

 private:
  iconv_t cd_ = kNoConverter;
};

// iconv descriptors carry shift state and must not be shared between threads, so each thread
// keeps its own set, reopened when the OEM setting changes.
struct ThreadConverters {
  uint64_t generation = 0;
  Converter oem_to_utf8, utf8_to_oem;
  Converter cp1252_to_utf8, utf8_to_cp1252;

  void RefreshOem() {
    OemSetting& setting = Setting();
    uint64_t current = setting.generation.load(std::memory_order_acquire);
    if (current == generation) return;
    std::string name;
    {
      std::lock_guard<std::mutex> lock(setting.mutex);
      name = setting.name;
      current = setting.generation.load(std::memory_order_relaxed);
    }
    oem_to_utf8.Open("UTF-8", name);
    utf8_to_oem.Open(name, "UTF-8");
    generation = current;
  }
};

ThreadConverters& Converters() {
  thread_local ThreadConverters converters;
  return converters;
}

// Length of the well-formed UTF-8 sequence at the start of text, 0 when it is malformed.
size_t Utf8SequenceLength(std::string_view text, char32_t* code_point = nullptr) {
  if (text.empty()) return 0;
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(0);
  size_t length;
  char32_t cp;
  if (lead < 0x80) {
    if (code_point) *code_point = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i) & 0x3F);
  }
  if ((length == 3 && cp < 0x800) || (length == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return 0;
  if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
  if (code_point) *code_point = cp;
  return length;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Runs input through the converter. Input that iconv refuses (EILSEQ: a sequence it cannot
// convert; EINVAL: one cut off at the end) goes to on_invalid(rest, out), which appends a
// replacement and returns how many input bytes that stands for.
template <typename OnInvalid>
std::string Convert(const Converter& converter, std::string_view input, OnInvalid on_invalid) {
  std::string out;
  if (!converter.IsOpen()) {
    // iconv lacks the code page: keep ASCII, replace the rest.
    for (char c : input) out += static_cast<unsigned char>(c) < 0x80 ? c : '_';
    return out;
  }
  iconv_t cd = converter.Handle();
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  out.resize(input.size() * 2 + 16);
  size_t used = 0;
  std::string_view rest = input;
  bool flushed = false;
  while (!flushed) {
    char* in_ptr = const_cast<char*>(rest.data());
    size_t in_left = rest.size();
    char* out_ptr = out.data() + used;
    size_t out_left = out.size() - used;
    // With no input left, a null input pointer writes out any pending shift sequence.
    bool flushing = rest.empty();
    size_t rc = iconv(cd, flushing ? nullptr : &in_ptr, flushing ? nullptr : &in_left, &out_ptr, &out_left);
    int err = errno;
    used = out.size() - out_left;
    if (!flushing) rest.remove_prefix(rest.size() - in_left);
    if (rc != static_cast<size_t>(-1)) {
      flushed = flushing;
      continue;
    }
    if (err == E2BIG) {
      out.resize(out.size() * 2 + 16);
      continue;
    }
    if (flushing) break;
    out.resize(used);
    size_t skip = on_invalid(rest, out);
    rest.remove_prefix(std::min(std::max<size_t>(skip, 1), rest.size()));
    used = out.size();
    out.resize(used + rest.size() * 2 + 16);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  out.resize(used);
  return out;
}

// From UTF-8: a well-formed character the target lacks is one "_", a malformed byte another.
size_t ReplaceUtf8Input(std::string_view rest, std::string& out) {
  out += '_';
  return std::max<size_t>(Utf8SequenceLength(rest), 1);
}

bool IsCp1252Hole(uint32_t value) {
  return value == 0x81 || value == 0x8D || value == 0x8F || value == 0x90 || value == 0x9D;
}

}  // namespace

bool SetOemCodePage(std::string name) {
  iconv_t probe = iconv_open("UTF-8", name.c_str());
  if (probe == kNoConverter) return false;
  iconv_close(probe);
  OemSetting& setting = Setting();
  std::lock_guard<std::mutex> lock(setting.mutex);
  setting.name = std::move(name);
  setting.generation.fetch_add(1, std::memory_order_release);
  return true;
}

std::string OemCodePage() {
  OemSetting& setting = Setting();
  std::lock_guard<std::mutex> lock(setting.mutex);
  return setting.name;
}

std::string OemToUtf8(std::string_view bytes) {
  ThreadConverters& c = Converters();
  c.RefreshOem();
  return Convert(c.oem_to_utf8, bytes, [](std::string_view, std::string& out) {
    out += '_';
    return size_t{1};
  });
}

std::string Utf8ToOem(std::string_view utf8) {
  ThreadConverters& c = Converters();
  c.RefreshOem();
  return Convert(c.utf8_to_oem, utf8, ReplaceUtf8Input);
}

std::string Cp1252ToUtf8(std::string_view bytes) {
  ThreadConverters& c = Converters();
  if (!c.cp1252_to_utf8.IsOpen()) c.cp1252_to_utf8.Open("UTF-8", "CP1252");
  return Convert(c.cp1252_to_utf8, bytes, [](std::string_view rest, std::string& out) {
    AppendUtf8(out, static_cast<unsigned char>(rest.front()));
    return size_t{1};
  });
}

std::string Utf8ToCp1252(std::string_view utf8) {
  ThreadConverters& c = Converters();
  if (!c.utf8_to_cp1252.IsOpen()) c.utf8_to_cp1252.Open("CP1252", "UTF-8");
  return Convert(c.utf8_to_cp1252, utf8, [](std::string_view rest, std::string& out) {
    char32_t cp = 0;
    size_t length = Utf8SequenceLength(rest, &cp);
    out += length != 0 && IsCp1252Hole(cp) ? static_cast<char>(cp) : '_';
    return std::max<size_t>(length, 1);
  });
}

bool IsValidUtf8(std::string_view text) {
  while (!text.empty()) {
    // ASCII runs are the common case in names.
    if (static_cast<unsigned char>(text.front()) < 0x80) {
      text.remove_prefix(1);
      continue;
    }
    size_t length = Utf8SequenceLength(text);
    if (length == 0) return false;
    text.remove_prefix(length);
  }
  return true;
}

}  // namespace orvix::platform
