// TfmMain as TStatusUi: the caption, the status bar with its LED and gauge, the busy state,
// the progress window.
#include "app/windows/main_window.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QStatusBar>
#include <QTableView>

#include "app/windows/progress_dialog.h"
#include "app/windows/qt_text.h"

namespace orvix::windows {

using app::TLedColor;
using app::TStatusPanels;

namespace {

QPixmap LedPixmap(TLedColor color) {
  QPixmap pm(14, 14);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(color == TLedColor::lcRed ? QColor(Qt::red) : QColor(0, 255, 0));
  p.setPen(Qt::darkGray);
  p.drawEllipse(1, 1, 12, 12);
  return pm;
}

}  // namespace

void TfmMain::BuildStatusBar() {
  QStatusBar* bar = statusBar();
  led_ = new QLabel(bar);
  led_->setPixmap(LedPixmap(TLedColor::lcLime));
  bar->addWidget(led_);
  for (int i = 0; i < 6; ++i) {
    panels_[i] = new QLabel(bar);
    panels_[i]->setObjectName(QString("panel%1").arg(i));
  }
  panels_[0]->setMinimumWidth(65);
  panels_[0]->setAlignment(Qt::AlignCenter);
  bar->addWidget(panels_[0]);
  auto* ratio_box = new QWidget(bar);
  auto* ratio_layout = new QHBoxLayout(ratio_box);
  ratio_layout->setContentsMargins(0, 0, 0, 0);
  ratio_layout->addWidget(panels_[1]);
  gauge_ = new QProgressBar(ratio_box);
  gauge_->setRange(0, 100);
  gauge_->setTextVisible(false);
  gauge_->setFixedWidth(80);
  gauge_->setMaximumHeight(14);
  ratio_layout->addWidget(gauge_);
  bar->addWidget(ratio_box);
  for (int i = 2; i < 6; ++i) bar->addWidget(panels_[i], i == 5 ? 1 : 0);
}

void TfmMain::SetCaption(const std::string& caption) {
  setWindowTitle(Q(caption));
}

void TfmMain::SetStatusPanels(const TStatusPanels& p) {
  panels_[0]->setText(Q(p.type_name));
  panels_[1]->setText(Q(p.ratio));
  gauge_->setValue(p.gauge);
  panels_[2]->setText(Q(p.count));
  panels_[3]->setText(Q(p.packed));
  panels_[4]->setText(Q(p.unpacked));
  statusBar()->clearMessage();
}

void TfmMain::SetStatusText(const std::string& text) {
  if (text.empty()) {
    statusBar()->clearMessage();
  } else {
    statusBar()->showMessage(Q(text));
  }
}

void TfmMain::SetLed(TLedColor color) {
  led_->setPixmap(LedPixmap(color));
}

void TfmMain::SetBusy(bool busy) {
  if (busy) {
    if (busy_depth_++ == 0) {
      QApplication::setOverrideCursor(Qt::WaitCursor);
      list_->setUpdatesEnabled(false);
    }
  } else if (busy_depth_ > 0 && --busy_depth_ == 0) {
    list_->setUpdatesEnabled(true);
    QApplication::restoreOverrideCursor();
  }
}

void TfmMain::ProcessMessages() {
  QApplication::processEvents();
}

void TfmMain::ShowProgress(bool show) {
  if (show) {
    progress_->Reset();
    setEnabled(false);
    progress_->setEnabled(true);
    progress_->show();
  } else {
    progress_->hide();
    setEnabled(true);
  }
}

void TfmMain::SetProgressBars(int current, int total, const std::string& name) {
  progress_->SetBars(current, total);
  progress_->SetFileName(Shown(name));
}

}  // namespace orvix::windows
