// Test and host seams of the headless UI (not engine API).
#pragma once

#include "CoreMinimal.h"
#include "Input/Reply.h"
#include "Types/SlateEnums.h"
#include "Styling/SlateTypes.h"
#include "Widgets/SWidget.h"

class SButton;
class SCheckBox;
class SEditableTextBox;
class SMultiLineEditableTextBox;
class FUICommandList;
struct FInputChord;

namespace UE::StandIn
{
	/** Makes the Slate application (windows can be added from then on). */
	SLATE_API void InitializeSlateApplication();
	/** Destroys every window and the application. */
	SLATE_API void ShutdownSlateApplication();
	/** Drops the global tab manager's spawners and live tabs and the notifications. */
	SLATE_API void ResetSlateState();

	/** Fires widget events as a user would. */
	struct SLATE_API FSlateTestDriver
	{
		/** Runs OnClicked (unhandled when unbound or disabled). */
		static FReply Click(SButton& Button);
		/** Replaces the text and fires OnTextChanged. */
		static void TypeText(SEditableTextBox& Box, const FText& NewText);
		static void TypeText(SMultiLineEditableTextBox& Box, const FText& NewText);
		/** Fires OnTextCommitted with the current text. */
		static void Commit(SEditableTextBox& Box, ETextCommit::Type CommitType);
		static void Commit(SMultiLineEditableTextBox& Box, ETextCommit::Type CommitType);
		/** Fires OnCheckStateChanged with the state (stored too when the state is not bound). */
		static void SetCheckState(SCheckBox& CheckBox, ECheckBoxState NewState);
	};

	/** Every widget under Root (Root first, depth first, slot order). */
	SLATE_API TArray<TSharedRef<SWidget>> CollectWidgets(const TSharedRef<SWidget>& Root);

	/** The widgets under Root declared as the given type (SNew's type name). */
	template <typename WidgetType>
	TArray<TSharedRef<WidgetType>> FindWidgetsOfType(const TSharedRef<SWidget>& Root, const TCHAR* TypeName)
	{
		TArray<TSharedRef<WidgetType>> Found;
		for (const TSharedRef<SWidget>& Widget : CollectWidgets(Root))
		{
			if (Widget->GetType() == FName(TypeName))
			{
				Found.Add(StaticCastSharedRef<WidgetType>(Widget));
			}
		}
		return Found;
	}
}
