// What every system's implementation of the file layer shares.
#include "files/FileSystem.h"

#include "files/Signals.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>
#include <vector>

namespace files {

// The temporary handle does not own the stream, so its going leaves the stream open.
Status StatusOf(Role stream) noexcept { return Handle::Standard(stream).Look(); }

Handle::~Handle() { Close(); }

Handle::Handle(Handle&& other) noexcept
    : Descriptor(other.Descriptor), Owned(other.Owned), LastError(other.LastError) {
  // Both handles would otherwise close the same descriptor, which may by then belong to another
  // file.
  other.Descriptor = -1;
}

Folder::Folder(Folder&& other) noexcept : Native(other.Native), Text(std::move(other.Text)) { other.Native = Closed; }

Folder& Folder::operator=(Folder&& other) noexcept {
  if (this != &other) {
    // Takes over the old folder, whose destructor closes it when this block ends.
    Folder gone(std::move(*this));
    Native = other.Native;
    Text = std::move(other.Text);
    other.Native = Closed;
  }
  return *this;
}

bool FlushFolder(const std::string& folder, int& error) noexcept {
  Folder opened = Folder::Open(folder, error);
  return opened.IsOpen() && FlushFolder(opened, error);
}

Handle& Handle::operator=(Handle&& other) noexcept {
  if (this != &other) {
    Close();
    Descriptor = other.Descriptor;
    Owned = other.Owned;
    LastError = other.LastError;
    other.Descriptor = -1;
  }
  return *this;
}

namespace {

enum class Copied { Whole, ReadFailed, WriteFailed };

// size bytes of from, from its start, to to's start.
Copied CopyStart(Handle& from, Handle& to, std::uint64_t size, std::vector<char>& buffer, int& error) noexcept {
  // The handles may stand elsewhere: CopyOver has read the output to its end before it writes it,
  // and written the kept copy before it reads it back.
  if (!from.Seek(0)) {
    error = from.Error();
    return Copied::ReadFailed;
  }
  if (!to.Seek(0)) {
    error = to.Error();
    return Copied::WriteFailed;
  }
  for (std::uint64_t left = size; left != 0;) {
    const std::ptrdiff_t count =
        from.Read(buffer.data(), static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size())));
    if (count <= 0) {
      // A read of 0 with bytes still wanted means the file is shorter than size; no error number
      // comes with that, so EIO stands for it.
      error = count < 0 ? from.Error() : EIO;
      return Copied::ReadFailed;
    }
    if (!to.Write(buffer.data(), static_cast<std::size_t>(count))) {
      error = to.Error();
      return Copied::WriteFailed;
    }
    left -= static_cast<std::uint64_t>(count);
  }
  return Copied::Whole;
}

}  // namespace

bool CopyOver(Handle& from, std::uint64_t size, const Folder& folder, const std::string& name, int& error,
              CopyFailure& failure) noexcept {
  try {
    Handle to = OpenToOverwrite(folder, name, error);
    if (!to.IsOpen()) return false;
    if (!to.Lock()) {
      error = to.Error();
      return false;
    }
    // Asked for only once the lock is held: another run may have changed the size while this one
    // waited.
    const std::uint64_t oldSize = to.Look().Size;
    // A full disk fails here where the file system can tell, before
    // anything is touched.
    if (size > oldSize && !to.Reserve(size)) {
      error = to.Error();
      return false;
    }
    std::vector<char> buffer(std::size_t{256} << 10);

    // The old content, whole and on the disk, outside the user's folders.
    std::string keptPath;
    Handle kept;
    std::unique_ptr<RemovedOnSignal> keptGuard;
    {
      // A signal between the file's creation and its guard would leave the file behind.
      HeldSignals held;
      if (!held.Held()) {
        error = EINTR;
        return false;
      }
      kept = CreateKept(Shortened(name, 100), keptPath, error);
      if (!kept.IsOpen()) {
        failure.Place = ScratchFolder();
        return false;
      }
      keptGuard = std::make_unique<RemovedOnSignal>(keptPath);
    }
    auto dropKept = [&] {
      kept.Close();
      Remove(keptPath);
      keptGuard.reset();
    };
    const Copied saved = CopyStart(to, kept, oldSize, buffer, error);
    if (saved != Copied::Whole || !kept.Flush() || !FlushFolder(ScratchFolder(), error)) {
      if (saved == Copied::Whole && kept.Error() != 0) error = kept.Error();
      // A failed read is the output's own failure, so Place stays empty; otherwise it was the
      // scratch folder that failed.
      if (saved != Copied::ReadFailed) failure.Place = ScratchFolder();
      dropKept();
      return false;
    }

    HeldSignals held;
    if (!held.Held()) {
      // The output's content is still untouched, so giving up here needs only the kept copy
      // dropped.
      dropKept();
      error = EINTR;
      return false;
    }
    const Copied copied = CopyStart(from, to, size, buffer, error);
    // Writing from the start leaves the tail of a longer old file: with 10 bytes old and 6 new,
    // Resize cuts the last 4.
    if (copied == Copied::Whole && to.Resize(size) && to.Flush()) {
      dropKept();
      if (to.Close()) return true;
      error = to.Error();
      return false;
    }
    if (copied == Copied::Whole) error = to.Error();
    // The old content back, as it was.
    int ignored = 0;
    // Errors of the restore go to ignored, so that the caller still learns why the copy itself
    // failed.
    if (CopyStart(kept, to, oldSize, buffer, ignored) == Copied::Whole && to.Resize(oldSize) && to.Flush()) {
      dropKept();
    } else {
      // This may now be the only whole copy of the old content, so it stays and the caller gets
      // its path.
      failure.KeptAt = keptPath;
      keptGuard.reset();
    }
    return false;
  } catch (const std::bad_alloc&) {
    error = ENOMEM;
    return false;
  }
}

}  // namespace files
