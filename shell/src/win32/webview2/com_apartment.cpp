/*
 * Enters COM on the calling thread as a single-threaded apartment; the move constructor clears the
 * source's entered_, so only one object calls CoUninitialize.
 */
#include "com_apartment.h"

#include <objbase.h>

namespace peloryn::shell::win32::wv2 {

Result<ComApartment> ComApartment::enter() {
  const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // RPC_E_CHANGED_MODE leaves COM as it was, so nothing is entered and no object is made.
  if (result == RPC_E_CHANGED_MODE) {
    return Error{
        "COM is already set up as a multithreaded apartment on the main thread; "
        "the web views need a single-threaded one"};
  }
  if (FAILED(result)) return Error{"COM could not be set up on the main thread"};
  return ComApartment();  // S_OK and S_FALSE both need their CoUninitialize
}

ComApartment::~ComApartment() {
  if (entered_) CoUninitialize();
}

}  // namespace peloryn::shell::win32::wv2
