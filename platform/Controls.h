#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

class TForm;
class TWidgetHandle;

// A control placed on a form, in pixels at 96 dpi from the form's client area.
class TControl {
public:
  virtual ~TControl();
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;

  void SetName(std::string_view name);
  std::string Name() const;
  virtual void SetBounds(int left, int top, int width, int height);

  // The native object behind the control, for the platform's own use.
  TWidgetHandle& Handle() const noexcept { return *Widget; }

protected:
  explicit TControl(std::unique_ptr<TWidgetHandle> widget);

private:
  std::unique_ptr<TWidgetHandle> Widget;
};

// A control that takes the keyboard focus, in its form's tab order.
class TWinControl : public TControl {
public:
  void SetTabOrder(int order);

protected:
  using TControl::TControl;
};

class TLabel : public TControl {
public:
  explicit TLabel(TForm& parent);
  void SetBounds(int left, int top, int width, int height) override;
  void SetCaption(std::string_view caption);
  // Sized to its text, and kept so when the text or the font changes.
  void SetAutoSize(bool autoSize);
};

class TEdit : public TWinControl {
public:
  explicit TEdit(TForm& parent);
  std::string Text() const;
  void SetText(std::string_view text);
  // Read-only text can still be selected and copied.
  void SetReadOnly(bool readOnly);
  // What a screen reader calls the field, as a label beside it would name it.
  void SetAccessibleName(std::string_view name);
};

using TNotifyEvent = std::function<void()>;

class TButton : public TWinControl {
public:
  explicit TButton(TForm& parent);
  void SetCaption(std::string_view caption);
  // An exception escaping the handler goes to the application's exception
  // display, and the program goes on.
  TNotifyEvent OnClick;
};
