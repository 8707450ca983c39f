// One registry hive in one SQLite database: opening, damage handling, and the statements
// behind RegTransaction.
#include "platform/registry_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string_view>
#include <utility>

namespace orvix::platform {
namespace {

// Long enough for another program's import of a whole settings file to finish.
constexpr int kBusyTimeoutMs = 15000;

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS keys("
    " id INTEGER PRIMARY KEY,"
    " parent INTEGER NOT NULL,"
    " name TEXT NOT NULL COLLATE NOCASE,"
    " UNIQUE(parent, name));"
    "CREATE TABLE IF NOT EXISTS vals("
    " key INTEGER NOT NULL,"
    " name TEXT NOT NULL COLLATE NOCASE,"
    " type INTEGER NOT NULL,"
    " data BLOB,"
    " UNIQUE(key, name));";

// A prepared statement that finalizes itself.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    if (db) rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool Ok() const { return stmt_ != nullptr; }
  int PrepareCode() const { return rc_; }

  Statement& Bind(int index, int64_t value) {
    if (stmt_) sqlite3_bind_int64(stmt_, index, value);
    return *this;
  }
  Statement& BindText(int index, std::string_view text) {
    // An empty view may carry a null pointer, which SQLite would store as NULL.
    if (stmt_)
      sqlite3_bind_text64(stmt_, index, text.empty() ? "" : text.data(), text.size(), SQLITE_TRANSIENT,
                          SQLITE_UTF8);
    return *this;
  }
  Statement& BindBlob(int index, const std::vector<uint8_t>& bytes) {
    if (stmt_) {
      if (bytes.empty())
        sqlite3_bind_zeroblob(stmt_, index, 0);
      else
        sqlite3_bind_blob64(stmt_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
    }
    return *this;
  }

  // SQLITE_ROW, SQLITE_DONE or an error code.
  int Step() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
  bool Done() { return Step() == SQLITE_DONE; }

  int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
  int Type(int column) const { return sqlite3_column_type(stmt_, column); }
  std::string Text(int column) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
  }
  std::vector<uint8_t> Blob(int column) const {
    const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(stmt_, column));
    return p ? std::vector<uint8_t>(p, p + sqlite3_column_bytes(stmt_, column)) : std::vector<uint8_t>();
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int rc_ = SQLITE_ERROR;
};

// Columns name, type, data of a vals row. A row whose stored form does not match its type
// (written by something else, or damaged) reads as missing.
std::optional<RegValue> DecodeValue(const Statement& row) {
  RegValue value;
  value.name = row.Text(0);
  const int64_t type = row.Int(1);
  switch (type) {
    case static_cast<int64_t>(RegType::String):
      if (row.Type(2) != SQLITE_TEXT) return std::nullopt;
      value.type = RegType::String;
      value.text = row.Text(2);
      return value;
    case static_cast<int64_t>(RegType::Integer): {
      if (row.Type(2) != SQLITE_INTEGER) return std::nullopt;
      const int64_t n = row.Int(2);
      if (n < INT32_MIN || n > INT32_MAX) return std::nullopt;
      value.type = RegType::Integer;
      value.integer = static_cast<int32_t>(n);
      return value;
    }
    case static_cast<int64_t>(RegType::Binary):
      if (row.Type(2) != SQLITE_BLOB && row.Type(2) != SQLITE_NULL) return std::nullopt;
      value.type = RegType::Binary;
      value.bytes = row.Blob(2);
      return value;
    default:
      return std::nullopt;
  }
}

bool HasNul(std::string_view s) {
  return s.find('\0') != std::string_view::npos;
}

std::string ParentFolder(const std::string& file) {
  const auto slash = file.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : file.substr(0, slash);
}

// Writable for this process. The permission bits are consulted as well as access(): root
// passes access(W_OK) everywhere, but a hive folder somebody made read-only on purpose should
// stay read-only for root too.
bool PathWritable(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  if ((st.st_mode & 0222) == 0) return false;
  if (access(path.c_str(), W_OK) != 0) return false;
  struct statvfs vfs;
  if (statvfs(path.c_str(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY)) return false;
  return true;
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

bool MakeFolders(const std::string& folder) {
  if (folder.empty() || Exists(folder)) return true;
  if (!MakeFolders(ParentFolder(folder))) return false;
  return mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

// rename() that never replaces an existing file.
bool RenameNoReplace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // Filesystems without RENAME_NOREPLACE: link() refuses an existing target too.
  if (link(from.c_str(), to.c_str()) != 0) return false;
  unlink(from.c_str());
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Opening

HiveStore::HiveStore(std::string file, bool force_read_only, bool wal)
    : file_(std::move(file)), force_read_only_(force_read_only), wal_(wal) {}

HiveStore::~HiveStore() {
  Close();
}

void HiveStore::Close() {
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
  opened_for_write_ = false;
}

bool HiveStore::Writable() {
  std::lock_guard lock(mutex_);
  return ComputeWritable();
}

bool HiveStore::ComputeWritable() {
  if (!writable_known_) {
    writable_known_ = true;
    if (force_read_only_) {
      writable_ = false;
    } else if (Exists(file_)) {
      writable_ = PathWritable(file_) && PathWritable(ParentFolder(file_));
    } else {
      // The folder is made on the first write; what counts is whether it can be.
      std::string folder = ParentFolder(file_);
      while (!Exists(folder) && folder != "/" && folder != ".") folder = ParentFolder(folder);
      writable_ = PathWritable(folder);
    }
  }
  return writable_;
}

bool HiveStore::Exec(const char* sql) {
  return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool HiveStore::OpenFile(bool create) {
  struct stat st;
  opened_inode_ = stat(file_.c_str(), &st) == 0 ? st.st_ino : 0;
  const bool write = writable_;
  int flags = (write ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_FULLMUTEX;
  if (write && create) flags |= SQLITE_OPEN_CREATE;
  if (sqlite3_open_v2(file_.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    Close();
    return false;
  }
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  sqlite3_extended_result_codes(db_, 1);
  opened_for_write_ = write;
  return true;
}

HiveStore::Health HiveStore::Check() {
  const auto classify = [](int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB ? Health::Damaged : Health::Unavailable;
  };
  // quick_check reads every page: a file that is not a database or has broken pages fails.
  Statement check(db_, "PRAGMA quick_check(1)");
  if (!check.Ok()) return classify(check.PrepareCode());
  const int rc = check.Step();
  if (rc != SQLITE_ROW) return classify(sqlite3_extended_errcode(db_));
  if (check.Text(0) != "ok") return Health::Damaged;

  Statement tables(db_,
                   "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name IN "
                   "('keys', 'vals')");
  if (tables.Step() != SQLITE_ROW) return classify(sqlite3_extended_errcode(db_));
  if (tables.Int(0) == 0) return Health::Good;  // an empty file: the schema comes with a write
  // Tables of these names but another shape belong to some other program's file.
  Statement keys(db_, "SELECT id, parent, name FROM keys LIMIT 0");
  Statement vals(db_, "SELECT key, name, type, data FROM vals LIMIT 0");
  if (!keys.Ok() || !vals.Ok()) return Health::Damaged;
  return Health::Good;
}

// Moves a damaged file out of the way under a new name, with its journal, so that nothing is
// lost and the next open starts an empty hive. The folder lock and the inode test keep two
// processes that found the same damage from setting aside the fresh file the other one made.
void HiveStore::SetAside() {
  const ino_t damaged_inode = opened_inode_;
  Close();
  const std::string folder = ParentFolder(file_);
  const int folder_fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd >= 0) flock(folder_fd, LOCK_EX);
  std::string aside;
  struct stat st;
  if (stat(file_.c_str(), &st) == 0 && st.st_ino == damaged_inode) {
    for (int n = 0; n < 1000 && aside.empty(); ++n) {
      const std::string name = file_ + ".damaged" + (n ? "-" + std::to_string(n) : std::string());
      if (RenameNoReplace(file_, name))
        aside = name;
      else if (errno != EEXIST)
        break;
    }
    if (!aside.empty()) {
      for (const char* suffix : {"-wal", "-journal"})
        if (Exists(file_ + suffix)) RenameNoReplace(file_ + suffix, aside + suffix);
      unlink((file_ + "-shm").c_str());
    }
  }
  if (folder_fd >= 0) {
    fsync(folder_fd);
    flock(folder_fd, LOCK_UN);
    close(folder_fd);
  }
  if (!aside.empty()) {
    notices_.push_back("The settings file \"" + file_ + "\" could not be read. It was kept as \"" + aside +
                       "\" and the default settings are used.");
  }
}

bool HiveStore::EnsureOpen(bool for_write) {
  if (unusable_) return false;
  if (db_ && (opened_for_write_ || !for_write)) return true;
  if (!ComputeWritable() && for_write) return false;
  if (!db_ && !Exists(file_)) {
    if (!for_write) return false;  // a missing hive reads as empty without creating a file
    if (!MakeFolders(ParentFolder(file_))) return false;
  }

  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!db_ && !OpenFile(/*create=*/writable_)) {
      // An existing file SQLite cannot even open for reading counts as damaged.
      if (Exists(file_) && access(file_.c_str(), R_OK) != 0 && writable_) {
        SetAside();
        continue;
      }
      return false;
    }
    const Health health = Check();
    if (health == Health::Unavailable) {
      Close();
      return false;
    }
    if (health == Health::Damaged) {
      if (!writable_ || attempt > 0) {
        Close();
        unusable_ = true;
        notices_.push_back("The settings file \"" + file_ +
                           "\" could not be read. The default settings are used.");
        return false;
      }
      SetAside();
      continue;
    }
    if (opened_for_write_) {
      // The journal mode sticks to the file; setting it again is cheap.
      Exec(wal_ ? "PRAGMA journal_mode=WAL" : "PRAGMA journal_mode=DELETE");
      if (wal_) Exec("PRAGMA synchronous=NORMAL");
      if (!Exec("BEGIN IMMEDIATE")) return Close(), false;
      if (!Exec(kSchema)) {
        Exec("ROLLBACK");
        Close();
        return false;
      }
      if (!Exec("COMMIT")) {
        Exec("ROLLBACK");
        Close();
        return false;
      }
    }
    return true;
  }
  return false;
}

std::vector<std::string> HiveStore::TakeNotices() {
  std::lock_guard lock(mutex_);
  return std::exchange(notices_, {});
}

bool HiveStore::Read(const std::function<void(RegTransaction&)>& fn) {
  std::lock_guard lock(mutex_);
  RegTransaction txn(*this);
  if (!EnsureOpen(false)) {
    // db_ stays null: every read of the transaction finds nothing.
    fn(txn);
    return !unusable_;
  }
  // One snapshot for the whole read, so a reader never sees half of another process's write.
  const bool began = Exec("BEGIN");
  fn(txn);
  if (began) Exec("COMMIT");
  return true;
}

bool HiveStore::Write(const std::function<bool(RegTransaction&)>& fn) {
  std::lock_guard lock(mutex_);
  if (!EnsureOpen(true)) return false;
  // IMMEDIATE takes the write lock up front (waiting through the busy timeout); a deferred
  // transaction that upgrades later can fail in WAL mode without waiting.
  if (!Exec("BEGIN IMMEDIATE")) return false;
  RegTransaction txn(*this);
  if (fn(txn) && Exec("COMMIT")) return true;
  Exec("ROLLBACK");
  return false;
}

int64_t HiveStore::FindKey(const KeyPath& key) {
  if (!db_) return -1;
  int64_t id = 0;
  for (const std::string& name : key) {
    Statement find(db_, "SELECT id FROM keys WHERE parent = ?1 AND name = ?2");
    find.Bind(1, id).BindText(2, name);
    if (find.Step() != SQLITE_ROW) return -1;
    id = find.Int(0);
  }
  return id;
}

// ---------------------------------------------------------------------------------------------
// Transactions

bool RegTransaction::KeyExists(const KeyPath& key) {
  return store_.FindKey(key) >= 0;
}

bool RegTransaction::CreateKey(const KeyPath& key) {
  sqlite3* db = store_.db_;
  if (!db || !store_.opened_for_write_) return false;
  int64_t id = 0;
  for (const std::string& name : key) {
    Statement find(db, "SELECT id FROM keys WHERE parent = ?1 AND name = ?2");
    find.Bind(1, id).BindText(2, name);
    const int rc = find.Step();
    if (rc == SQLITE_ROW) {
      id = find.Int(0);
      continue;
    }
    if (rc != SQLITE_DONE) return false;
    Statement insert(db, "INSERT INTO keys(parent, name) VALUES(?1, ?2)");
    insert.Bind(1, id).BindText(2, name);
    if (!insert.Done()) return false;
    id = sqlite3_last_insert_rowid(db);
  }
  return true;
}

bool RegTransaction::DeleteKey(const KeyPath& key) {
  if (key.empty() || !store_.opened_for_write_) return false;  // the root stays
  const int64_t id = store_.FindKey(key);
  if (id <= 0) return false;
  static constexpr const char* kTree =
      "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL "
      "SELECT keys.id FROM keys JOIN tree ON keys.parent = tree.id) ";
  Statement vals(store_.db_,
                 (std::string(kTree) + "DELETE FROM vals WHERE key IN (SELECT id FROM tree)").c_str());
  if (!vals.Bind(1, id).Done()) return false;
  Statement keys(store_.db_,
                 (std::string(kTree) + "DELETE FROM keys WHERE id IN (SELECT id FROM tree)").c_str());
  return keys.Bind(1, id).Done();
}

std::vector<std::string> RegTransaction::SubKeyNames(const KeyPath& key) {
  std::vector<std::string> names;
  const int64_t id = store_.FindKey(key);
  if (id < 0) return names;
  Statement list(store_.db_, "SELECT name FROM keys WHERE parent = ?1 ORDER BY name");
  list.Bind(1, id);
  while (list.Step() == SQLITE_ROW) names.push_back(list.Text(0));
  return names;
}

std::vector<RegValue> RegTransaction::Values(const KeyPath& key) {
  std::vector<RegValue> values;
  const int64_t id = store_.FindKey(key);
  if (id < 0) return values;
  Statement list(store_.db_, "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY rowid");
  list.Bind(1, id);
  while (list.Step() == SQLITE_ROW)
    if (auto value = DecodeValue(list)) values.push_back(std::move(*value));
  return values;
}

std::optional<RegValue> RegTransaction::ReadValue(const KeyPath& key, std::string_view name) {
  const int64_t id = store_.FindKey(key);
  if (id < 0) return std::nullopt;
  Statement read(store_.db_, "SELECT name, type, data FROM vals WHERE key = ?1 AND name = ?2");
  read.Bind(1, id).BindText(2, name);
  if (read.Step() != SQLITE_ROW) return std::nullopt;
  return DecodeValue(read);
}

bool RegTransaction::WriteValue(const KeyPath& key, const RegValue& value) {
  if (!store_.opened_for_write_ || HasNul(value.name)) return false;
  const int64_t id = store_.FindKey(key);
  if (id < 0) return false;
  // The upsert keeps the row, and with it the value's place in the key's order.
  Statement write(store_.db_,
                  "INSERT INTO vals(key, name, type, data) VALUES(?1, ?2, ?3, ?4) "
                  "ON CONFLICT(key, name) DO UPDATE SET type = excluded.type, data = excluded.data");
  write.Bind(1, id).BindText(2, value.name).Bind(3, static_cast<int64_t>(value.type));
  switch (value.type) {
    case RegType::String:
      // Registry strings end at a NUL; one inside could not be read back as written.
      if (HasNul(value.text)) return false;
      write.BindText(4, value.text);
      break;
    case RegType::Integer:
      write.Bind(4, value.integer);
      break;
    case RegType::Binary:
      write.BindBlob(4, value.bytes);
      break;
    default:
      return false;
  }
  return write.Done();
}

bool RegTransaction::DeleteValue(const KeyPath& key, std::string_view name) {
  if (!store_.opened_for_write_) return false;
  const int64_t id = store_.FindKey(key);
  if (id < 0) return false;
  Statement del(store_.db_, "DELETE FROM vals WHERE key = ?1 AND name = ?2");
  if (!del.Bind(1, id).BindText(2, name).Done()) return false;
  return sqlite3_changes(store_.db_) > 0;
}

bool RegTransaction::DeleteValues(const KeyPath& key) {
  if (!store_.opened_for_write_) return false;
  const int64_t id = store_.FindKey(key);
  if (id < 0) return false;
  Statement del(store_.db_, "DELETE FROM vals WHERE key = ?1");
  return del.Bind(1, id).Done();
}

}  // namespace orvix::platform
