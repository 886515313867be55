#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

class TForm;

enum TOpenOption {
  ofHideReadOnly,     // no read-only check box
  ofPathMustExist,    // the chosen file's folder must exist
  ofFileMustExist,    // the chosen file must exist
  ofEnableSizing,     // the dialog can be resized
  ofOverwritePrompt,  // choosing an existing file asks whether to replace it
};

class TOpenOptions {
public:
  TOpenOptions(std::initializer_list<TOpenOption> options = {}) noexcept {
    for (TOpenOption option : options) Bits |= 1u << option;
  }
  bool Contains(TOpenOption option) const noexcept { return (Bits >> option) & 1u; }

private:
  unsigned Bits = 0;
};

enum TFileDialogKind { fdOpen, fdSave };

// A modal file dialog over its owner form. It keeps the file last chosen and
// opens on it the next time.
class TFileDialog {
public:
  TFileDialog(const TFileDialog&) = delete;
  TFileDialog& operator=(const TFileDialog&) = delete;

  void SetName(std::string_view name);
  const std::string& Name() const noexcept { return DialogName; }
  TFileDialogKind Kind() const noexcept { return DialogKind; }

  // Pairs of a text and its patterns: "Text files|*.txt|All files|*.*", a
  // pair's patterns separated by ';'. The first pair is selected on opening.
  void SetFilter(std::string_view filter);
  const std::string& Filter() const noexcept { return FilterText; }
  // Tried for a name typed without an extension (without the dot).
  void SetDefaultExt(std::string_view extension) { DefaultExtension = extension; }
  const std::string& DefaultExt() const noexcept { return DefaultExtension; }
  void SetOptions(TOpenOptions options) noexcept { DialogOptions = options; }
  TOpenOptions Options() const noexcept { return DialogOptions; }
  const std::string& FileName() const noexcept { return ChosenFile; }
  void SetFileName(std::string_view fileName) { ChosenFile = fileName; }

  // Shows the dialog; true with FileName set to the chosen file's full path,
  // false with nothing changed when the user cancels.
  bool Execute();

protected:
  TFileDialog(TForm& owner, TFileDialogKind kind) : Owner(owner), DialogKind(kind) {}

private:
  TForm& Owner;
  TFileDialogKind DialogKind;
  std::string DialogName;
  std::string FilterText;
  std::string DefaultExtension;
  TOpenOptions DialogOptions;
  std::string ChosenFile;
};

class TOpenDialog : public TFileDialog {
public:
  explicit TOpenDialog(TForm& owner) : TFileDialog(owner, fdOpen) {}
};

class TSaveDialog : public TFileDialog {
public:
  explicit TSaveDialog(TForm& owner) : TFileDialog(owner, fdSave) {}
};
