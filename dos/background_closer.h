// Closes descriptors on a thread of its own. The last close of a file whose
// name is already erased frees its space, which on a disk that discards
// freed blocks at once takes longer than everything else a ticket needs:
// handed over here, it no longer holds up the run.
#ifndef KORVEN_DOS_BACKGROUND_CLOSER_H_
#define KORVEN_DOS_BACKGROUND_CLOSER_H_

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

class BackgroundCloser {
 public:
  BackgroundCloser() = default;
  BackgroundCloser(const BackgroundCloser&) = delete;
  BackgroundCloser& operator=(const BackgroundCloser&) = delete;
  ~BackgroundCloser() { Wait(); }

  // Closes fd soon; at once when no thread can be started, or when the
  // thread lags so far behind that the descriptors waiting for it would
  // pile up towards the process's descriptor limit.
  void Close(int fd);
  // Returns once every descriptor handed over is closed; the thread ends.
  void Wait();

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<int> pending_;
  std::size_t unclosed_ = 0;  // handed over and not closed yet
  bool stopping_ = false;
  std::thread thread_;
};

#endif  // KORVEN_DOS_BACKGROUND_CLOSER_H_
