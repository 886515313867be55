#include "platform/Dialogs.h"

#include "platform/win32/Widgets.h"

#include <commdlg.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "platform/Forms.h"
#include "platform/PlatformError.h"
#ifdef CONTOURFLIP_TEST_HOOKS
#include "platform/PlatformHooks.h"
#endif

namespace {

// "Text|*.a;*.b|All|*.*" as the system takes it: each piece ended by a zero,
// and one more zero at the end.
std::wstring SystemFilter(const std::string& filter) {
  std::wstring pieces = files::Wide(filter);
  std::replace(pieces.begin(), pieces.end(), L'|', L'\0');
  return pieces + std::wstring(2, L'\0');
}

DWORD SystemFlags(TOpenOptions options) {
  // OFN_NOCHANGEDIR: the program's current folder stays where it was.
  DWORD flags = OFN_EXPLORER | OFN_NOCHANGEDIR;
  if (options.Contains(ofHideReadOnly)) flags |= OFN_HIDEREADONLY;
  if (options.Contains(ofPathMustExist)) flags |= OFN_PATHMUSTEXIST;
  if (options.Contains(ofFileMustExist)) flags |= OFN_FILEMUSTEXIST;
  if (options.Contains(ofEnableSizing)) flags |= OFN_ENABLESIZING;
  if (options.Contains(ofOverwritePrompt)) flags |= OFN_OVERWRITEPROMPT;
  return flags;
}

// An open dialog's name typed without an extension stands for the file with
// the default extension when there is one, found in any case; otherwise for
// the name as typed. Empty when neither is a file.
std::wstring ExistingFile(const std::wstring& typed, const std::wstring& extension) {
  auto isFile = [](const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  };
  const std::string path = files::Narrow(typed);
  const std::string name = files::FileNameOf(path);
  if (!extension.empty() && files::ExtensionOf(path).empty() && !name.empty()) {
    const std::wstring wanted = typed + L"." + extension;
    // The file's own name, as the folder spells it ("cells.chc" for CHC).
    auto folded = [](std::wstring text) {
      ::CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
      return text;
    };
    const std::wstring wantedName = folded(files::Wide(name) + L"." + extension);
    const std::string folder = files::ParentOf(path);
    const std::wstring search = files::Wide(files::Appended(folder, "*"));
    WIN32_FIND_DATAW entry{};
    HANDLE listing = folder.empty() ? INVALID_HANDLE_VALUE
                                    : ::FindFirstFileExW(search.c_str(), FindExInfoBasic, &entry,
                                                         FindExSearchNameMatch, nullptr, 0);
    std::wstring found;
    if (listing != INVALID_HANDLE_VALUE) {
      do {
        if (folded(entry.cFileName) != wantedName) continue;
        std::wstring candidate = files::Wide(files::Appended(folder, files::Narrow(entry.cFileName)));
        if (isFile(candidate)) {
          found = std::move(candidate);
          break;
        }
      } while (::FindNextFileW(listing, &entry));
      ::FindClose(listing);
    }
    if (!found.empty()) return found;
    if (isFile(wanted)) return wanted;
  }
  return isFile(typed) ? typed : std::wstring();
}

struct THookData {
  std::wstring Extension;
  std::wstring Resolved;
};

// The open dialog checks that the file exists itself, so that a name typed
// without an extension is tried with the default one first (Wine's dialog
// looks for the name as typed only); it stays open on a file that is not
// there, as the system's check leaves it.
UINT_PTR CALLBACK OpenHook(HWND hook, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    const auto* dialog = reinterpret_cast<const OPENFILENAMEW*>(lParam);
    ::SetWindowLongPtrW(hook, GWLP_USERDATA, static_cast<LONG_PTR>(dialog->lCustData));
    return FALSE;
  }
  if (message != WM_NOTIFY || reinterpret_cast<const NMHDR*>(lParam)->code != CDN_FILEOK) return FALSE;
  auto* data = reinterpret_cast<THookData*>(::GetWindowLongPtrW(hook, GWLP_USERDATA));
  const HWND dialog = ::GetParent(hook);
  // The name as typed, in the dialog's folder unless it is a full path.
  auto ask = [dialog](UINT question) {
    std::wstring answer(32768, L'\0');
    const auto length = ::SendMessageW(dialog, question, answer.size(), reinterpret_cast<LPARAM>(answer.data()));
    answer.resize(length > 0 ? static_cast<std::size_t>(length) - 1 : 0);
    return answer;
  };
  std::wstring typedName = ask(CDM_GETSPEC);
  if (typedName.size() >= 2 && typedName.front() == L'"' && typedName.back() == L'"')
    typedName = typedName.substr(1, typedName.size() - 2);
  const std::wstring typed = files::Wide(files::Appended(files::Narrow(ask(CDM_GETFOLDERPATH)), files::Narrow(typedName)));
  data->Resolved = ExistingFile(typed, data->Extension);
  if (!data->Resolved.empty()) return FALSE;
  std::wstring title(256, L'\0');
  title.resize(static_cast<std::size_t>(::GetWindowTextW(dialog, title.data(), static_cast<int>(title.size()))));
  ::MessageBoxW(dialog, (typed + L"\nFile not found.\nCheck the file name and try again.").c_str(), title.c_str(),
                MB_OK | MB_ICONWARNING);
  ::SetWindowLongPtrW(hook, DWLP_MSGRESULT, 1);
  return TRUE;
}

}  // namespace

bool TFileDialog::Execute() {
#ifdef CONTOURFLIP_TEST_HOOKS
  if (PlatformHooks.FileDialog) {
    std::optional<std::string> answer = PlatformHooks.FileDialog(*this);
    if (!answer || answer->empty()) return false;
    ChosenFile = *answer;
    return true;
  }
#endif
  const std::wstring filter = SystemFilter(FilterText);
  const std::wstring extension = files::Wide(DefaultExtension);
  // The dialog opens on the file last chosen, in its folder.
  std::wstring file = files::Wide(ChosenFile);
  std::replace(file.begin(), file.end(), L'/', L'\\');
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::wstring buffer(32768, L'\0');
    std::copy_n(file.begin(), std::min(file.size(), buffer.size() - 1), buffer.begin());
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = Owner.Handle().Get();
    dialog.lpstrFilter = FilterText.empty() ? nullptr : filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = buffer.data();
    dialog.nMaxFile = static_cast<DWORD>(buffer.size());
    dialog.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
    dialog.Flags = SystemFlags(DialogOptions);
    THookData hook{extension, {}};
    const bool checkedHere = DialogKind == fdOpen && (dialog.Flags & OFN_FILEMUSTEXIST) != 0;
    if (checkedHere) {
      dialog.Flags = (dialog.Flags & ~static_cast<DWORD>(OFN_FILEMUSTEXIST)) | OFN_ENABLEHOOK;
      dialog.lpfnHook = OpenHook;
      dialog.lCustData = reinterpret_cast<LPARAM>(&hook);
      dialog.lpstrDefExt = nullptr;
    }
    const BOOL chosen = DialogKind == fdOpen ? ::GetOpenFileNameW(&dialog) : ::GetSaveFileNameW(&dialog);
    if (chosen) {
      buffer.resize(buffer.find(L'\0'));
      ChosenFile = files::Narrow(checkedHere && !hook.Resolved.empty() ? hook.Resolved : buffer);
      return true;
    }
    // A last file the dialog will not start on (its name gone bad, say):
    // once more, from nothing.
    if (::CommDlgExtendedError() == 0 || file.empty()) return false;
    file.clear();
  }
  return false;
}
