// SWindow: a top-level window (title, client size, sizing rule, buttons) holding one content widget. Headless:
// nothing is shown; DrawAttention is journaled; RequestDestroyWindow takes effect at the next game-thread pump,
// when the window leaves the application and drops its content.
#pragma once

#include "Widgets/SCompoundWidget.h"

enum class ESizingRule : uint8
{
	FixedSize,
	Autosized,
	UserSized,
};

enum class EAutoCenter : uint8
{
	None,
	PrimaryWorkArea,
	PreferredWorkArea,
};

enum class EWindowDrawAttentionRequestType
{
	UntilActivated,
	Stop,
};

struct FWindowDrawAttentionParameters
{
	FWindowDrawAttentionParameters() = default;
	explicit FWindowDrawAttentionParameters(EWindowDrawAttentionRequestType InRequestType) : RequestType(InRequestType) {}
	EWindowDrawAttentionRequestType RequestType = EWindowDrawAttentionRequestType::UntilActivated;
};

class SLATE_API SWindow : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SWindow)
		: _ClientSize(FVector2D(0.0, 0.0)), _SizingRule(ESizingRule::UserSized), _SupportsMaximize(true), _SupportsMinimize(true),
		  _HasCloseButton(true), _AutoCenter(EAutoCenter::PreferredWorkArea), _IsTopmostWindow(false), _CreateTitleBar(true), _FocusWhenFirstShown(true)
		{}
		SLATE_DEFAULT_SLOT(FArguments, Content)
		SLATE_ATTRIBUTE(FText, Title)
		SLATE_ARGUMENT(FVector2D, ClientSize)
		SLATE_ARGUMENT(ESizingRule, SizingRule)
		SLATE_ARGUMENT(bool, SupportsMaximize)
		SLATE_ARGUMENT(bool, SupportsMinimize)
		SLATE_ARGUMENT(bool, HasCloseButton)
		SLATE_ARGUMENT(EAutoCenter, AutoCenter)
		SLATE_ARGUMENT(bool, IsTopmostWindow)
		SLATE_ARGUMENT(bool, CreateTitleBar)
		SLATE_ARGUMENT(bool, FocusWhenFirstShown)
		SLATE_ARGUMENT(FVector2D, ScreenPosition)
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);

	FText GetTitle() const { return Title.Get(FText::GetEmpty()); }
	void SetTitle(const FText& InTitle) { Title = InTitle; }
	FVector2D GetClientSizeInScreen() const { return ClientSize; }
	void Resize(FVector2D NewClientSize) { ClientSize = NewClientSize; }
	ESizingRule GetSizingRule() const { return SizingRule; }
	bool HasMaximizeBox() const { return bHasMaximizeButton; }
	bool HasMinimizeBox() const { return bHasMinimizeButton; }
	bool HasCloseBox() const { return bHasCloseButton; }
	EAutoCenter GetAutoCenter() const { return AutoCenter; }

	void SetContent(TSharedRef<SWidget> InContent) { ChildSlot[InContent]; }
	TSharedRef<const SWidget> GetContent() const { return ChildSlot.GetWidget(); }

	void ShowWindow() { bIsVisible = true; }
	void HideWindow() { bIsVisible = false; }
	bool IsVisible() const { return bIsVisible; }
	/** Journaled as "SWindow::DrawAttention" with the title and the request type. */
	void DrawAttention(const FWindowDrawAttentionParameters& Parameters);
	/** Same as FSlateApplication::RequestDestroyWindow for this window. */
	void RequestDestroyWindow();
	/** True once the destruction has taken effect. */
	bool IsStandInDestroyed() const { return bDestroyed; }
	TSharedPtr<SWindow> GetParentWindow() const { return ParentWindow.Pin(); }

private:
	TAttribute<FText> Title;
	FVector2D ClientSize;
	ESizingRule SizingRule = ESizingRule::UserSized;
	bool bHasMaximizeButton = true;
	bool bHasMinimizeButton = true;
	bool bHasCloseButton = true;
	EAutoCenter AutoCenter = EAutoCenter::PreferredWorkArea;
	bool bIsVisible = false;
	bool bDestroyed = false;
	TWeakPtr<SWindow> ParentWindow;

	friend class FSlateApplication;
};
