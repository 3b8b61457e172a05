/*
 * Passes lent pictures to the sink on one worker thread, through two queues under one mutex: Push
 * fills jobs_, Run empties it and puts each buffer number in returned_, and TakeReturned hands
 * that back for reuse. Lent pixels must stay valid until their buffer comes back. Finish lets the
 * queue drain before it joins the thread.
 */
#include "video/frame_writer.h"

#include <chrono>

namespace vantoris {

// thread_ is the last member, so the mutex, queues and flags exist before Run uses them.
FrameWriter::FrameWriter(FrameSink sink) : sink_(std::move(sink)), thread_([this] { Run(); }) {}

FrameWriter::~FrameWriter() {
  std::string ignored;
  Finish(&ignored);
}

void FrameWriter::Push(int64_t frame, int buffer, const uint8_t* pixels) {
  std::lock_guard<std::mutex> lock(mutex_);
  jobs_.push_back({frame, buffer, pixels});
  changed_.notify_all();
}

int FrameWriter::TakeReturned() {
  std::unique_lock<std::mutex> lock(mutex_);
  // Blocks until a buffer comes back, so call it only while at least one pushed buffer has not
  // been taken back.
  changed_.wait(lock, [this] { return !returned_.empty(); });
  const int buffer = returned_.front();
  returned_.pop_front();
  return buffer;
}

bool FrameWriter::Finish(std::string* error) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    changed_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
  std::lock_guard<std::mutex> lock(mutex_);
  if (failed_ && error) *error = error_;
  return !failed_;
}

bool FrameWriter::failed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return failed_;
}

int64_t FrameWriter::framesWritten() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return written_;
}

double FrameWriter::busySeconds() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return busySeconds_;
}

void FrameWriter::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    if (jobs_.empty()) return;  // stopping, and everything is written
    const Job job = jobs_.front();
    jobs_.pop_front();
    if (!failed_) {
      // The sink runs unlocked, so Push and TakeReturned need not wait for a slow write.
      lock.unlock();
      const auto start = std::chrono::steady_clock::now();
      std::string error;
      const bool ok = sink_(job.frame, job.pixels, &error);
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      lock.lock();
      busySeconds_ += seconds;
      if (ok) {
        ++written_;
      } else {
        failed_ = true;
        error_ = error;
      }
    }
    // Given back even after a failure, or a drawing thread waiting in TakeReturned would never
    // wake.
    returned_.push_back(job.buffer);
    changed_.notify_all();
  }
}

}  // namespace vantoris
