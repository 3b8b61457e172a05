#include "preview/device_link.h"

namespace vantoris::preview {

void DeviceLink::Start(const int16_t* ring, uint32_t ringBytes) {
  ring_ = ring;
  ringBytes_ = ringBytes;
  if (attached_.load()) device_.Start(ring, ringBytes);
}

uint64_t DeviceLink::BytesPlayed() const { return attached_.load() ? device_.BytesPlayed() : 0; }
uint64_t DeviceLink::BytesHeard() const { return attached_.load() ? device_.BytesHeard() : 0; }

void DeviceLink::Stop() {
  if (attached_.load()) device_.Stop();
}

void DeviceLink::Attach() {
  // The device's count restarts before the song's thread can see it.
  if (ring_) device_.Start(ring_, ringBytes_);
  attached_.store(true);
}

}  // namespace vantoris::preview
