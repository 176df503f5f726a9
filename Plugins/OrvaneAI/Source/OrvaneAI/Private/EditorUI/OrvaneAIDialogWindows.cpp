/*
 * Wraps Slate's window calls so that a widget can be put in a window of its own and later close it
 * knowing only itself: Open hands out no window handle, and CloseWindowOf finds the window again
 * from the widget.
 */
#include "EditorUI/OrvaneAIDialogWindows.h"

#include "Framework/Application/SlateApplication.h"
#include "Widgets/SWindow.h"

void OrvaneAIDialogWindows::Open(const FString& Title, const FVector2D& ClientSize, const TSharedRef<SWidget>& Content)
{
	const TSharedRef<SWindow> Window = SNew(SWindow)
		.Title(FText::FromString(Title))
		.ClientSize(ClientSize)
		.SizingRule(ESizingRule::UserSized)
		.SupportsMaximize(false)
		.SupportsMinimize(false)
		[Content];
	if (!FSlateApplication::IsInitialized()) { return; } // no window system to show it in
	FSlateApplication& Application = FSlateApplication::Get();
	const TSharedPtr<SWindow> Parent = Application.GetActiveTopLevelWindow();
	if (Parent.IsValid()) { Application.AddWindowAsNativeChild(Window, Parent.ToSharedRef()); }
	else { Application.AddWindow(Window); }
}

void OrvaneAIDialogWindows::CloseWindowOf(const TSharedRef<SWidget>& Widget)
{
	if (!FSlateApplication::IsInitialized()) { return; }
	// Finds nothing when the widget sits in no window, and then there is nothing to destroy.
	const TSharedPtr<SWindow> Window = FSlateApplication::Get().FindWidgetWindow(Widget);
	if (Window.IsValid()) { FSlateApplication::Get().RequestDestroyWindow(Window.ToSharedRef()); }
}
