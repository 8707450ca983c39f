// The list of the open archive's entries: its columns, one row per entry the directory reader
// reports, sorting, the folder tree, the selection, find and the totals. Rows keep the values
// the reader handed over; texts are made when a cell is shown, and sorting, find and totals
// use the values, never the texts. Folder names compare byte for byte.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/app_settings.h"
#include "engine/core/arc_type.h"
#include "engine/core/date_time.h"
#include "engine/core/directory_reader.h"

namespace orvix::app {

enum class TColumnId : uint8_t {
  FileName,
  Date,
  Packed,
  Unpacked,
  Ratio,
  Method,
  Attr,
  Folder,
  FileType,
  CRC,
  FileOffset,
  Encrypted,
  VolumeID,
  FileComment,
};

struct TColumnInfo {
  TColumnId id;
  std::string_view caption;
  std::string_view sort_caption;  // the Sort menu's name for it
  bool right_aligned;
  int width;
  bool AppSettings::*setting;  // nullptr: always present
};

inline constexpr TColumnInfo kColumns[] = {
    {TColumnId::FileName, "File Name", "File Name", false, 120, nullptr},
    {TColumnId::Date, "Date", "Date", false, 100, &AppSettings::ColDate},
    {TColumnId::Packed, "Packed", "Packed", true, 75, &AppSettings::ColPacked},
    {TColumnId::Unpacked, "Unpacked", "Unpacked", true, 75, &AppSettings::ColUnpacked},
    {TColumnId::Ratio, "Ratio", "Ratio", true, 70, &AppSettings::ColRatio},
    {TColumnId::Method, "Method", "Method", false, 90, &AppSettings::ColMethod},
    {TColumnId::Attr, "Attr", "Attributes", false, 60, &AppSettings::ColAttributes},
    {TColumnId::Folder, "Folder", "Folder", false, 150, &AppSettings::ColPath},
    {TColumnId::FileType, "File Type", "File Type", false, 120, &AppSettings::ColFileType},
    {TColumnId::CRC, "CRC", "CRC", false, 90, &AppSettings::ColCRC},
    {TColumnId::FileOffset, "File Offset", "File Offset", true, 90, &AppSettings::ColFileOffset},
    {TColumnId::Encrypted, "Encrypted", "Encrypted", false, 60, &AppSettings::ColEncrypted},
    {TColumnId::VolumeID, "Volume ID", "Volume ID", false, 120, &AppSettings::ColVolumeID},
    {TColumnId::FileComment, "File Comment", "File Comment", false, 120, &AppSettings::ColFileComment},
};

const TColumnInfo& ColumnInfo(TColumnId id);

// The texts other commands read from a row; Path + caption is the entry's name in the archive.
struct TItemData {
  std::string Date;
  std::string Packed;
  std::string Unpacked;
  std::string Ratio;
  std::string Path;
};

// Data of a folder-tree node.
struct TTreeItemData {
  std::string FolderPath;  // without the trailing "/"; empty for the root and "Show All Files"
  int IsShowAll = 0;
};

struct TTreeNode {
  std::string text;
  TTreeItemData data;
  int parent = -1;
  std::vector<int> children;
};

inline constexpr std::string_view kShowAllFiles = "Show All Files";

// The folder tree: node 0 "Show All Files", node 1 the archive's root, folders below it.
class TFolderTree {
 public:
  // folders: folder parts of entry names ("a/b/"), in order of first appearance.
  void Build(const std::string& archive_file_name, const std::vector<std::string>& folders);
  void Clear();
  const std::vector<TTreeNode>& Nodes() const { return nodes_; }
  bool Empty() const { return nodes_.empty(); }
  // The node of a folder path ("a/b"), -1 when none.
  int Find(const std::string& folder_path) const;

 private:
  std::vector<TTreeNode> nodes_;
  std::unordered_map<std::string, int> by_path_;
};

struct TSortState {
  TColumnId column = TColumnId::FileName;
  bool ascending = true;
};

struct TFindCriteria {
  std::string mask = "*.*";
  bool any_date = true;
  TDateTime date_from, date_to;  // days, both included, in either order
  bool any_size = true;
  int size_compare = 0;  // 0 greater or equal, 1 smaller or equal, 2 equal
  int64_t size_bytes = 0;
};

struct TTotals {
  int count = 0;
  int64_t packed = 0;
  int64_t unpacked = 0;
};

class TArchiveView {
 public:
  TArchiveView();

  // ---- Columns ----
  void GenerateColumns(const AppSettings& settings);
  const std::vector<TColumnId>& Columns() const { return columns_; }
  // The Sort menu: one entry per present column, named by the column's identity.
  std::vector<std::pair<std::string_view, TColumnId>> GenerateSortMenu() const;

  // The shell's type name for a file name; the default uses the extension ("TXT File").
  using TypeNameFn = std::function<std::string(std::string_view file_name)>;
  void SetTypeNameFunction(TypeNameFn fn);
  static std::string ExtensionTypeName(std::string_view file_name);

  // ---- Rows ----
  void SetArchiveType(TArcType type) { arc_type_ = type; }
  void SetInteractive(bool v) { interactive_ = v; }
  // Which rows the reader's entries become: all (Show All Files), or only those directly in
  // folder ("" is the root). Compared byte for byte.
  void SetFolderFilter(bool active, std::string folder);
  void Clear();
  // The reader's row event. Also notes the entry's folder for the tree and the install program.
  void AddEntry(const TEntryInfo& entry, int64_t offset);
  // Re-sorts after the rows were added.
  void EndUpdate();

  int RowCount() const { return static_cast<int>(order_.size()); }
  std::string CellText(int row, TColumnId column) const;
  std::string Caption(int row) const;
  std::string FullName(int row) const;
  bool Encrypted(int row) const;
  TItemData ItemData(int row) const;
  // Folders seen among the reported entries, in order of first appearance.
  const std::vector<std::string>& SeenFolders() const { return seen_folders_; }
  const std::string& InstallProgram() const { return install_program_; }
  void ClearInstallProgram() { install_program_.clear(); }

  // ---- Sorting ----
  const TSortState& Sort() const { return sort_; }
  // A header click: the same column again reverses the order.
  void SortByHeader(TColumnId column);
  // The Sort menu: sorts by column, keeping the direction when it is already the sort column.
  void SortByMenu(TColumnId column);
  void ResetSort();

  // ---- Selection ----
  bool Selected(int row) const;
  void SetSelected(int row, bool selected);
  void SelectAll(bool selected);
  void InvertSelection();
  // Selects or deselects rows whose caption matches mask (MatchMaskSet).
  void SelectGroup(const std::string& mask, bool selected);
  int SelectedCount() const;
  int FirstSelected() const;

  // ---- Find ----
  // Deselects everything before start, then selects the first row from start on that matches;
  // returns it, or -1.
  int FindFile(int start, const TFindCriteria& criteria);

  // ---- Totals ----
  void SetReaderTotals(int64_t packed, int64_t unpacked);
  // Mode 0: reader totals; 1: the selection (mode 0 without one); 2: sums of all rows, stored
  // as the reader's. A CAB archive's packed total is the archive file's size (archive_size).
  TTotals Totals(int mode, int64_t archive_size);

  // ---- Folder tree ----
  TFolderTree& Tree() { return tree_; }
  const TFolderTree& Tree() const { return tree_; }

 private:
  struct Row {
    std::string name;   // the whole stored name
    uint32_t file_pos;  // where the file part starts
    TDateTime date;
    int64_t packed, unpacked, offset;
    uint32_t crc, attr;
    uint32_t method, volume;  // into strings_
    uint8_t ratio, host;
    bool encrypted;
    bool selected;
    std::string comment;
  };

  uint32_t Intern(const std::string& s);
  const Row& At(int row) const { return rows_[order_[row]]; }
  Row& At(int row) { return rows_[order_[row]]; }
  std::string FileTypeOf(const Row& r) const;
  int Compare(const Row& a, const Row& b) const;
  void ApplySort();

  std::vector<TColumnId> columns_;
  TypeNameFn type_name_;
  mutable std::unordered_map<std::string, std::string> type_names_;  // by extension
  TArcType arc_type_ = atNA;
  bool interactive_ = true;
  bool folder_filter_ = false;
  std::string folder_;
  std::vector<Row> rows_;
  std::vector<int> order_;  // display row -> rows_ index
  std::vector<std::string> strings_;
  std::unordered_map<std::string, uint32_t> string_index_;
  std::vector<std::string> seen_folders_;
  std::unordered_map<std::string, bool> seen_folder_set_;
  std::string install_program_;
  TSortState sort_;
  int64_t reader_packed_ = 0, reader_unpacked_ = 0;
  TFolderTree tree_;
};

// Texts of the list.
std::string FormatListDate(const TDateTime& date);  // "yyyy-MM-dd HH:mm"
// The status panels' megabytes: bytes / 1048576 with two decimals.
std::string FormatMegabytes(int64_t bytes);
// Case-insensitive text order on code points.
int CompareTextNoCase(std::string_view a, std::string_view b);

}  // namespace orvix::app
