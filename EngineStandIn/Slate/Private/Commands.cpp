#include "Framework/Commands/Commands.h"
#include "Framework/Commands/UICommandList.h"
#include "StandIn/SlateJournal.h"

using UE::StandIn::RecordUICall;

FText FInputChord::GetInputText() const
{
	// Joined from parts: appending short literals one by one trips a false GCC 12 overread warning.
	TArray<FString> Parts;
	if (bCtrl) { Parts.Add(FString(TEXT("Ctrl"))); }
	if (bAlt) { Parts.Add(FString(TEXT("Alt"))); }
	if (bShift) { Parts.Add(FString(TEXT("Shift"))); }
	if (bCmd) { Parts.Add(FString(TEXT("Cmd"))); }
	Parts.Add(Key.ToString());
	return FText::FromString(FString::Join(Parts, TEXT("+")));
}

FUIAction::FUIAction(FExecuteAction InExecuteAction, FCanExecuteAction InCanExecuteAction, FIsActionChecked InIsCheckedDelegate, FIsActionButtonVisible InIsVisibleDelegate)
	: ExecuteAction(InExecuteAction), CanExecuteAction(InCanExecuteAction), IsActionVisibleDelegate(InIsVisibleDelegate)
{
	if (InIsCheckedDelegate.IsBound())
	{
		GetActionCheckState = FGetActionCheckState::CreateLambda([InIsCheckedDelegate]()
			{
				return InIsCheckedDelegate.Execute() ? ECheckBoxState::Checked : ECheckBoxState::Unchecked;
			});
	}
}

bool FUIAction::Execute() const
{
	if (!CanExecute() || !ExecuteAction.IsBound())
	{
		return false;
	}
	ExecuteAction.Execute();
	return true;
}

void FUICommandInfo::MakeCommandInfo(const TSharedRef<FBindingContext>& InContext, TSharedPtr<FUICommandInfo>& OutCommand, const FName InCommandName, const FText& InCommandLabel,
	const FText& InCommandDesc, const FSlateIcon& InIcon, const EUserInterfaceActionType InUserInterfaceType, const FInputChord& InDefaultChord,
	const FInputChord& InAlternateDefaultChord)
{
	OutCommand = MakeShareable(new FUICommandInfo(InContext->GetContextName()));
	OutCommand->CommandName = InCommandName;
	OutCommand->Label = InCommandLabel;
	OutCommand->Description = InCommandDesc;
	OutCommand->Icon = InIcon;
	OutCommand->UserInterfaceType = InUserInterfaceType;
	OutCommand->DefaultChords[0] = OutCommand->ActiveChords[0] = InDefaultChord;
	OutCommand->DefaultChords[1] = OutCommand->ActiveChords[1] = InAlternateDefaultChord;
}

const TSharedRef<const FInputChord> FUICommandInfo::GetFirstValidChord() const
{
	for (const FInputChord& Chord : ActiveChords)
	{
		if (Chord.IsValidChord())
		{
			return MakeShared<FInputChord>(Chord);
		}
	}
	return MakeShared<FInputChord>(ActiveChords[0]);
}

void MakeUICommand_InternalUseOnly(FBindingContext* This, TSharedPtr<FUICommandInfo>& OutCommand, const TCHAR* InSubNamespace, const TCHAR* InCommandName,
	const TCHAR* InCommandNameUnderscoreTooltip, const ANSICHAR* DotIconName, const TCHAR* FriendlyName, const TCHAR* InDescription,
	const EUserInterfaceActionType CommandType, const FInputChord& InDefaultChord, const FInputChord& InAlternateDefaultChord)
{
	check(This);
	const FText Label = FText::AsLocalizable_Advanced(InSubNamespace, InCommandName, FriendlyName);
	const FText Description = FText::AsLocalizable_Advanced(InSubNamespace, InCommandNameUnderscoreTooltip, InDescription);
	const FSlateIcon Icon(This->GetStyleSetName(), FName(This->GetContextName().ToString() + FString(DotIconName)));
	FUICommandInfo::MakeCommandInfo(This->AsShared(), OutCommand, FName(InCommandName), Label, Description, Icon, CommandType, InDefaultChord, InAlternateDefaultChord);
}

namespace UE::Slate::Private
{
	void RecordCommandSet(const TCHAR* Call, const FBindingContext& Context)
	{
		RecordUICall(Call, { Context.GetContextName().ToString() });
	}
}

// ---------------------------------------------------------------------------------------------------------------
// FUICommandList

void FUICommandList::MapAction(const TSharedPtr<const FUICommandInfo> InUICommandInfo, FExecuteAction ExecuteAction, FCanExecuteAction CanExecuteAction)
{
	MapAction(InUICommandInfo, FUIAction(ExecuteAction, CanExecuteAction));
}

void FUICommandList::MapAction(const TSharedPtr<const FUICommandInfo> InUICommandInfo, FExecuteAction ExecuteAction, FCanExecuteAction CanExecuteAction, FIsActionChecked IsCheckedDelegate)
{
	MapAction(InUICommandInfo, FUIAction(ExecuteAction, CanExecuteAction, IsCheckedDelegate));
}

void FUICommandList::MapAction(const TSharedPtr<const FUICommandInfo> InUICommandInfo, const FUIAction& InUIAction)
{
	check(IsInGameThread());
	check(InUICommandInfo.IsValid());
	RecordUICall(TEXT("FUICommandList::MapAction"), { InUICommandInfo->GetCommandName().ToString() });
	// The engine asserts on a second mapping of one command in one list; the stand-in checks likewise.
	check(!FindMapping(InUICommandInfo.Get()));
	Mappings.Add(FMapping{ InUICommandInfo, InUIAction });
}

void FUICommandList::UnmapAction(const TSharedPtr<const FUICommandInfo> InUICommandInfo)
{
	Mappings.RemoveAll([&InUICommandInfo](const FMapping& Mapping) { return Mapping.Command == InUICommandInfo; });
}

void FUICommandList::Append(const TSharedRef<FUICommandList>& InCommandsToAppend)
{
	check(&InCommandsToAppend.Get() != this);
	AppendedLists.Add(InCommandsToAppend);
}

const FUICommandList::FMapping* FUICommandList::FindMapping(const FUICommandInfo* Command) const
{
	for (const FMapping& Mapping : Mappings)
	{
		if (Mapping.Command.Get() == Command)
		{
			return &Mapping;
		}
	}
	for (const TSharedRef<FUICommandList>& Appended : AppendedLists)
	{
		if (const FMapping* Found = Appended->FindMapping(Command))
		{
			return Found;
		}
	}
	return nullptr;
}

bool FUICommandList::IsActionMapped(const TSharedPtr<const FUICommandInfo> InUICommandInfo) const
{
	return InUICommandInfo.IsValid() && FindMapping(InUICommandInfo.Get()) != nullptr;
}

const FUIAction* FUICommandList::GetActionForCommand(TSharedPtr<const FUICommandInfo> Command) const
{
	const FMapping* Found = Command.IsValid() ? FindMapping(Command.Get()) : nullptr;
	return Found ? &Found->Action : nullptr;
}

bool FUICommandList::CanExecuteAction(const TSharedRef<const FUICommandInfo> InUICommandInfo) const
{
	const FMapping* Found = FindMapping(&InUICommandInfo.Get());
	return Found && Found->Action.CanExecute();
}

bool FUICommandList::ExecuteAction(const TSharedRef<const FUICommandInfo> InUICommandInfo) const
{
	check(IsInGameThread());
	RecordUICall(TEXT("FUICommandList::ExecuteAction"), { InUICommandInfo->GetCommandName().ToString() });
	const FMapping* Found = FindMapping(&InUICommandInfo.Get());
	if (!Found)
	{
		return false;
	}
	const FUIAction Action = Found->Action; // the action may change this list
	return Action.Execute();
}

bool FUICommandList::StandInProcessChord(const FInputChord& InChord) const
{
	for (const FMapping& Mapping : Mappings)
	{
		if (Mapping.Command->HasActiveChord(InChord))
		{
			return ExecuteAction(Mapping.Command.ToSharedRef());
		}
	}
	for (const TSharedRef<FUICommandList>& Appended : AppendedLists)
	{
		if (Appended->StandInProcessChord(InChord))
		{
			return true;
		}
	}
	return false;
}
