// Failure reasons: the text a person reads about why a file operation failed.
#include "platform/failure_reason.h"

#include <cstring>

namespace {

thread_local char failureReason[FAILURE_REASON_SIZE - 1];

void CopyCut(PSZ out, ULONG outSize, PCSZ text) {
  if (!out || outSize == 0) return;
  std::size_t length = strnlen(text, outSize - 1);
  std::memcpy(out, text, length);
  out[length] = '\0';
}

}  // namespace

void ClearFailureReason() {
  failureReason[0] = '\0';
}

void SetFailureReason(int error) {
  // The GNU strerror_r returns its text, which may not be in the buffer.
  char buffer[FAILURE_REASON_SIZE];
  SetFailureReasonText(strerror_r(error, buffer, sizeof buffer));
}

void SetFailureReasonText(PCSZ reason) {
  CopyCut(failureReason, sizeof failureReason, reason ? reason : "");
}

PCSZ QueryFailureReason() {
  return failureReason;
}

void AppendFailureReason(PSZ text, ULONG size) {
  if (!text || !failureReason[0]) return;
  std::size_t length = strnlen(text, size);
  if (length + 2 > size) return;
  text[length] = '\n';
  CopyCut(text + length + 1, static_cast<ULONG>(size - length - 1), failureReason);
}
