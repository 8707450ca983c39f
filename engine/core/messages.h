// Engine message codes (25101..26899) and their texts.
#pragma once

#include <string>
#include <string_view>

namespace orvix {

// Codes used by name in the engine's own code; the table holds them all.
enum MessageCode : int {
  kMsgFileReadOnly = 25106,
  kMsgInvalidFileAttribute = 25113,
  kMsgBadFileHeader = 25114,
  kMsgBadBlock = 25116,
  kMsgBadHuffmanCode = 25120,
  kMsgWriteError = 25136,
  kMsgErrorClosingFile = 25138,
  kMsgCorruptInput = 25140,
  kMsgCrcFailed = 25151,
  kMsgDecompressionError = 25153,
  kMsgDiskFull = 25160,
  kMsgNotAccessible = 25170,
  kMsgWriteProtected = 25171,
  kMsgUnexpectedEndOfFile = 25176,
  kMsgErrorDeletingFiles = 25180,
  kMsgFileNotFound = 25192,
  kMsgFileTooLarge = 25194,
  kMsgErrorOpeningFile = 25235,
  kMsgInvalidArchiveType = 25244,
  kMsgInvalidFileName = 25245,
  kMsgInconsistentLocalHeader = 25249,
  kMsgMaximumVolumes = 25251,
  kMsgMemoryStreamFull = 25254,
  kMsgHeaderNotFound = 25259,
  kMsgNothingToDo = 25268,
  kMsgRequiredEventNotAssigned = 25270,
  kMsgRequiredPropertyNotAssigned = 25271,
  kMsgPasswordProtected = 25290,
  kMsgSeekError = 25292,
  kMsgAmbiguousShannonFanoTree = 25293,
  kMsgStackOverflow = 25298,
  kMsgStreamReadWriteError = 25299,
  kMsgUnsupportedMethod = 25326,
  kMsgUnknownFileType = 25327,
  kMsgUnsupportedVersion = 25328,
  kMsgErrorUpdatingArchive = 25350,
  kMsgUserCanceled = 25443,
  kMsgInvalidPassword = 26517,
  kMsgNothingToDoDelete = 26859,
  kMsgDirectoryDoesNotExist = 26899,
  kMsgOutOfMemory = 25253,
  kMsgMaxFileSizeExceeded = 25256,
  kMsgFirstCabinetRequired = 25901,
  kMsgBrokenVolumeChain = 25135,
  kMsgSameInputOutput = 25191,
  kMsgSkippedFile = 26800,
  kMsgIncompleteCodeSet = 25139,
  kMsgFileSizeDifferent = 25193,
  kMsgUnknownFlags = 25230,
  kMsgHeaderCrcError = 25238,
};

// The text of a code, or an empty view for a code the table does not hold.
std::string_view MessageText(int code);

// The text, or "Error <code>" for an unknown code.
std::string MessageTextOrCode(int code);

}  // namespace orvix
