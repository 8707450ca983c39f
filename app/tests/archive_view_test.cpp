#include "app/archive_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvix::app {
namespace {

std::vector<std::string> Captions(const TArchiveView& view) {
  std::vector<std::string> names;
  for (int i = 0; i < view.RowCount(); ++i) names.push_back(view.Caption(i));
  return names;
}

// An entry without a real date shows nothing, sorts before the earliest real date and is found
// by no date range.
TEST(ArchiveView, UnknownDatesShowEmptySortFirstAndMatchNoRange) {
  TArchiveView view;
  auto add = [&](std::string name, TDateTime date) {
    TEntryInfo e;
    e.name = std::move(name);
    e.date = date;
    view.AddEntry(e, 0);
  };
  add("late.txt", {2021, 5, 5, 8, 0, 0});
  add("unknown.txt", {});
  add("earliest.txt", {1980, 1, 1, 0, 0, 0});
  view.EndUpdate();

  view.SortByHeader(TColumnId::Date);
  EXPECT_EQ(Captions(view), (std::vector<std::string>{"unknown.txt", "earliest.txt", "late.txt"}));
  EXPECT_EQ(view.CellText(0, TColumnId::Date), "");
  EXPECT_EQ(view.CellText(1, TColumnId::Date), "1980-01-01 00:00");
  view.SortByHeader(TColumnId::Date);
  EXPECT_EQ(Captions(view), (std::vector<std::string>{"late.txt", "earliest.txt", "unknown.txt"}));

  view.SortByHeader(TColumnId::FileName);  // earliest, late, unknown
  TFindCriteria every_day;
  every_day.any_date = false;
  every_day.date_from = {1980, 1, 1, 0, 0, 0};
  every_day.date_to = {2107, 12, 31, 0, 0, 0};
  EXPECT_EQ(view.FindFile(2, every_day), -1);
  EXPECT_EQ(view.FindFile(0, every_day), 0);
}

// The window's sums of rows (the selection, or all rows) stop at the largest value as the
// reader's totals do: three entries of 2^62 bytes, the most an entry may claim, overflowed them.
TEST(ArchiveView, ListingTotalsOverflowRowSumsSaturate) {
  TArchiveView view;
  view.SetArchiveType(atZip);
  for (const char* name : {"a", "b", "c"}) {
    TEntryInfo e;
    e.name = name;
    e.unpacked_size = e.packed_size = kLargestEntrySize;
    view.AddEntry(e, 0);
  }
  view.EndUpdate();
  view.SelectAll(true);
  for (int mode : {1, 2}) {
    const TTotals t = view.Totals(mode, 0);
    EXPECT_EQ(t.count, 3) << mode;
    EXPECT_EQ(t.unpacked, INT64_MAX) << mode;
    EXPECT_EQ(t.packed, INT64_MAX) << mode;
  }
}

}  // namespace
}  // namespace orvix::app
