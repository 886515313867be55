#include "platform/Dialogs.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <optional>

#include "platform/Forms.h"
#include "platform/PlatformError.h"
#ifdef CONTOURFLIP_TEST_HOOKS
#include "platform/PlatformHooks.h"
#endif
#include "platform/qt/Widgets.h"

namespace {

// "Text|*.a;*.b|All|*.*" becomes {"Text (*.a *.b)", "All (*.*)"}.
QStringList ToQtFilters(const std::string& filter) {
  QStringList filters;
  if (filter.empty()) return filters;
  const QStringList parts = ToQt(filter).split(u'|');
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
    filters << parts[i] + QStringLiteral(" (") + parts[i + 1].split(u';', Qt::SkipEmptyParts).join(u' ') +
                   QStringLiteral(")");
  return filters;
}

// The file a name typed without an extension stands for in an open dialog:
// the name with the extension when that file exists, found regardless of case
// as on the system these programs come from (so "CHC" finds "cells.chc").
// Empty when there is none, and the name is taken as typed.
QString WithDefaultExtension(const QString& typed, const QString& extension) {
  const QFileInfo info(typed);
  if (info.fileName().isEmpty() || info.fileName().contains(u'.') || info.isDir()) return {};
  const QString wanted = info.fileName() + u'.' + extension;
  const QDir folder = info.absoluteDir();
  if (QFileInfo(folder.filePath(wanted)).isFile()) return folder.absoluteFilePath(wanted);
  const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  auto found = std::find_if(names.begin(), names.end(),
                            [&](const QString& name) { return name.compare(wanted, Qt::CaseInsensitive) == 0; });
  return found == names.end() ? QString() : folder.absoluteFilePath(*found);
}

// Qt's own dialog, the same on every desktop, with the checks of the
// options that Qt leaves out.
class TQtFileDialog final : public QFileDialog {
public:
  TQtFileDialog(QWidget* owner, const TFileDialog& settings) : QFileDialog(owner) {
    const TOpenOptions options = settings.Options();
    setObjectName(ToQt(settings.Name()));
    setOption(DontUseNativeDialog);
    setAcceptMode(settings.Kind() == fdOpen ? AcceptOpen : AcceptSave);
    setFileMode(options.Contains(ofFileMustExist) ? ExistingFile : AnyFile);
    setOption(DontConfirmOverwrite, !options.Contains(ofOverwritePrompt));
    // Qt's dialog has no read-only check box: ofHideReadOnly is how it always
    // looks. The filter list shows the texts alone.
    setOption(HideNameFilterDetails);
    const QStringList filters = ToQtFilters(settings.Filter());
    if (!filters.isEmpty()) {
      setNameFilters(filters);
      selectNameFilter(filters.first());
    }
    // Qt would append an open dialog's default extension to every typed name;
    // it is only tried there, in accept().
    if (settings.Kind() == fdOpen)
      OpenExtension = ToQt(settings.DefaultExt());
    else
      setDefaultSuffix(ToQt(settings.DefaultExt()));
    PathMustExist = options.Contains(ofPathMustExist);
    setSizeGripEnabled(options.Contains(ofEnableSizing));
    if (!options.Contains(ofEnableSizing)) layout()->setSizeConstraint(QLayout::SetFixedSize);
    if (!settings.FileName().empty()) {
      const QFileInfo last(ToQt(settings.FileName()));
      setDirectory(last.absolutePath());
      selectFile(last.fileName());
    }
    // Qt enables Open only for a name that exists as typed; a name that
    // finds its file by the default extension opens it all the same.
    auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* buttons = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    if (!OpenExtension.isEmpty() && name != nullptr && buttons != nullptr) {
      connect(name, &QLineEdit::textChanged, this, [this, buttons](const QString& text) {
        QPushButton* open = buttons->button(QDialogButtonBox::Open);
        if (open != nullptr && !open->isEnabled() && !text.isEmpty() &&
            !WithDefaultExtension(directory().absoluteFilePath(text), OpenExtension).isEmpty())
          open->setEnabled(true);
      });
    }
  }

  QString Chosen() const { return Resolved.isEmpty() ? selectedFiles().value(0) : Resolved; }

protected:
  void accept() override {
    const QString file = selectedFiles().value(0);
    if (!OpenExtension.isEmpty()) {
      Resolved = WithDefaultExtension(file, OpenExtension);
      if (!Resolved.isEmpty()) {
        QDialog::accept();
        return;
      }
    }
    if (PathMustExist && !file.isEmpty()) {
      const QFileInfo info(file);
      if (!info.isDir() && !info.absoluteDir().exists()) {
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("%1\nThe path does not exist.\nCheck the path and try again.")
                                 .arg(QDir::toNativeSeparators(file)));
        return;
      }
    }
    QFileDialog::accept();
  }

private:
  QString OpenExtension;
  bool PathMustExist = false;
  QString Resolved;
};

}  // namespace

bool TFileDialog::Execute() {
  // Made before the dialog, so that it acts once the dialog is gone.
  TFocusKeeper keeper(Owner.Handle().Get());
  TQtFileDialog dialog(Owner.Handle().Get(), *this);
  std::optional<QString> chosen;
#ifdef CONTOURFLIP_TEST_HOOKS
  if (PlatformHooks.FileDialog) {
    if (std::optional<std::string> answer = PlatformHooks.FileDialog(*this)) chosen = ToQt(*answer);
  } else
#endif
  if (dialog.exec() == QDialog::Accepted) {
    chosen = dialog.Chosen();
  }
  if (!chosen || chosen->isEmpty()) return false;
  ChosenFile = FromQt(QFileInfo(*chosen).absoluteFilePath());
  return true;
}
