// The engine's exception classes. Runs catch them; RaiseError throws them after OnError fired.
#pragma once

#include <stdexcept>
#include <string>

#include "engine/core/messages.h"

namespace orvix {

// Base of every engine exception; carries the message code (0 when there is none).
class EEngineError : public std::runtime_error {
 public:
  EEngineError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
  explicit EEngineError(int code) : EEngineError(code, MessageTextOrCode(code)) {}
  int Code() const noexcept { return code_; }

 private:
  int code_;
};

// Engine errors in general.
class E_RAISE : public EEngineError {
  using EEngineError::EEngineError;
};
// An archive or file that cannot be opened.
class EFOpenError : public EEngineError {
  using EEngineError::EEngineError;
};
// Writes that failed (disk full, short write).
class EWriteError : public EEngineError {
  using EEngineError::EEngineError;
};
// Reads that failed or came back short.
class EReadError : public EEngineError {
  using EEngineError::EEngineError;
};
// Stream misuse (seek not implemented, out of memory while growing).
class EStreamError : public EEngineError {
  using EEngineError::EEngineError;
};
// A 64-bit value passed where only 32 bits fit.
class ERangeError : public EEngineError {
  using EEngineError::EEngineError;
};
// Thrown by RaiseError when Cancel is set: the run unwinds without a second OnError.
class ECancelled : public EEngineError {
 public:
  ECancelled() : EEngineError(kMsgUserCanceled) {}
};

}  // namespace orvix
