// TMainController: the event handlers every engine component shares (errors, passwords, a
// damaged header, disks and volumes, nested tar files), and "View Last Output", which shows
// what the error handler wrote.
#include "app/main_controller.h"
#include "engine/core/messages.h"

namespace orvix::app {

namespace {

constexpr std::string_view kCorruptHeaderQuestion =
    "Header error : Missing or corrupted.\r\rDo you want to continue ?";

}  // namespace

void TMainController::WireComponent(TZipCommon& component, const std::string& class_name) {
  component.OnError = [this, class_name, &component](TComponent&, const std::string& file,
                                                     const std::string& ext, const std::string&, int code) {
    HandleError(class_name, component, file, ext, code);
  };
  component.OnGetPassword = [this](TComponent&, const std::string& file, std::string& password,
                                   bool& try_again) { HandlePassword(file, password, try_again); };
  component.OnCorruptZipHeader = [this](TComponent&, THeaderTypeState flags, bool& cancel) {
    HandleCorruptZipHeader(flags, cancel);
  };
  auto disk = [this](const std::string& text, bool& cancel) {
    cancel = ui_.ShowMessage(TMsgKind::mkInformation, TMsgButtons::mbOKCancel, text) != TMsgAnswer::maOK;
  };
  component.OnGetZipFirstDisk = [disk](TComponent&, bool& cancel) {
    disk("Please insert the FIRST disk of this archive set.", cancel);
  };
  component.OnGetZipLastDisk = [disk](TComponent&, bool& cancel) {
    disk("Please insert the LAST disk of this archive set.", cancel);
  };
  component.OnGetZipNextDisk = [disk](TComponent&, const std::string& volume, bool& cancel) {
    disk("Please insert disk number " + volume, cancel);
  };
  component.OnNextVolume = [this](TComponent&, std::string& volume, const std::string& volume_id, bool exists,
                                  bool& cancel) {
    if (exists) return;
    std::string typed = volume;
    if (ui_.InputBox(volume + " - Volume ID: " + volume_id, "Please enter the full path to " + volume + ":",
                     typed)) {
      volume = typed;
    } else {
      cancel = true;
    }
  };
  component.OnNestedTarFile = [this](TComponent&, const std::string& file, bool& untar) {
    untar = ui_.ShowMessage(TMsgKind::mkConfirmation, TMsgButtons::mbYesNo,
                            "Found Nested Tar File.\r\rFile: " + file +
                                "\rCompressed file is a tar archive.\r\rDecompress the tar archive?") ==
            TMsgAnswer::maYes;
  };
}

void TMainController::HandleError(const std::string& class_name, const TZipCommon& sender,
                                  const std::string& file, const std::string& extended, int code) {
  // Paths keep their case: on this system two names differing in case are two files. A
  // command clears the text when it starts; every error of its run is kept.
  last_output_ += ":: ERROR - " + class_name + " ::\n";
  last_output_ += "Archive  : " + sender.ArchiveFile() + "\n";
  last_output_ += "Filename : " + file + "\n";
  last_output_ += "Error No : " + std::to_string(code) + "\n";
  last_output_ += "Message  : " + std::string(MessageText(code)) + "\n";
  last_output_ += "Details  : " + extended + "\n\n\n";
  if (code == kMsgCrcFailed) crc_error_ = true;
  if (code == kMsgDiskFull) disk_full_ = true;
  if (code == kMsgInvalidPassword) {
    password_error_ = true;
    session_password_.clear();
  }
  if (listing_ && &sender == &dorZezAV_) listing_errors_.push_back({code, file});
}

void TMainController::HandlePassword(const std::string& file, std::string& password, bool& try_again) {
  if (!session_password_.empty()) {
    password = session_password_;
    return;
  }
  std::string typed;
  if (ui_.AskPassword(file, typed)) {
    password = typed;
    session_password_ = typed;
    password_error_ = false;
  } else {
    try_again = false;
  }
}

void TMainController::HandleCorruptZipHeader(THeaderTypeState flags, bool& cancel) {
  if (!flags.Contains(htCentral) && !flags.Contains(htEnding)) {
    const TMsgAnswer a =
        ui_.ShowMessage(TMsgKind::mkConfirmation, TMsgButtons::mbYesNo, std::string(kCorruptHeaderQuestion));
    cancel = a != TMsgAnswer::maYes;
    if (cancel && listing_) close_after_listing_ = true;
    header_message_shown_ = true;
    return;
  }
  // The directory is only partly there: the listing stops (the preset answer), and says why.
  cancel = true;
  std::string text(MessageText(kMsgBadFileHeader));
  ui_.ShowMessage(TMsgKind::mkError, TMsgButtons::mbOK, text + "\r\n" + dorZezAV_.ArchiveFile());
  header_message_shown_ = true;
}

void TMainController::acViewLastOutputExecute() {
  ui_.ShowLastOutput(last_output_);
}

}  // namespace orvix::app
