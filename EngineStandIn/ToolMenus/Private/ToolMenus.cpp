/*
 * Keeps menus as in-memory records of sections and entries and runs an entry's action on request,
 * without drawing anything. One lazily made UToolMenus object holds the menus, the stack of
 * current owners and the queue of start-up callbacks. Extending a menu yields a section, and
 * adding to that section stamps the entry with the owner on top of the stack, so that
 * UnregisterOwner can later find it. Callbacks wait in the queue until SetToolMenusReady drains
 * it. Many of the mutating calls are also reported through RecordUICall.
 */
#include "ToolMenus.h"
#include "Modules/ModuleManager.h"
#include "StandIn/ToolMenusSeams.h"
#include "StandIn/SlateJournal.h"

IMPLEMENT_MODULE(FDefaultModuleImpl, ToolMenus)

using UE::StandIn::RecordUICall;

namespace
{
	// Returns the owning pointer by reference, so that Get can fill it, ResetToolMenus can empty
	// it and TryGet can look without creating anything.
	TUniquePtr<UToolMenus>& MenusInstance()
	{
		static TUniquePtr<UToolMenus> Instance;
		return Instance;
	}

	// Journal text of an owner: a name wins over a pointer, and an unset owner reads "None".
	FString OwnerText(const FToolMenuOwner& Owner)
	{
		if (!Owner.Name.IsNone())
		{
			return Owner.Name.ToString();
		}
		return Owner.Pointer ? FString::Printf(TEXT("%p"), Owner.Pointer) : FString(TEXT("None"));
	}
}

// ---------------------------------------------------------------------------------------------------------------
// Owner, context, actions

FToolMenuOwnerScoped::FToolMenuOwnerScoped(const FToolMenuOwner& InOwner) : Owner(InOwner)
{
	UToolMenus::Get()->PushOwner(InOwner);
}

// Goes through TryGet because the menus may have been reset during the scope; Get would make a new
// object just to pop from it. If a new one exists by then, PopOwner ignores an empty stack.
FToolMenuOwnerScoped::~FToolMenuOwnerScoped()
{
	if (UToolMenus* Menus = UToolMenus::TryGet())
	{
		Menus->PopOwner();
	}
}

// Lists are asked in the order they were appended, so the first one that maps the command wins
// over later ones.
const FUIAction* FToolMenuContext::GetActionForCommand(TSharedPtr<const FUICommandInfo> Command) const
{
	for (const TSharedRef<FUICommandList>& List : CommandLists)
	{
		if (const FUIAction* Action = List->GetActionForCommand(Command))
		{
			return Action;
		}
	}
	return nullptr;
}

// AsShared needs a list that is already held by a shared pointer. The choice then shares
// ownership, which keeps the list alive as long as the entry.
FToolUIActionChoice::FToolUIActionChoice(const TSharedPtr<const FUICommandInfo>& InCommand, const FUICommandList& InCommandList)
	: Command(InCommand), CommandList(StaticCastSharedRef<const FUICommandList>(InCommandList.AsShared())), Kind(EKind::Command) {}

bool FToolUIActionChoice::Execute(const FToolMenuContext& Context) const
{
	switch (Kind)
	{
	case EKind::ToolAction:
		// An unbound CanExecuteAction counts as permission; only a bound one that returns false
		// stops the action.
		if (ToolAction.CanExecuteAction.IsBound() && !ToolAction.CanExecuteAction.Execute(Context))
		{
			return false;
		}
		return ToolAction.ExecuteAction.ExecuteIfBound(Context);
	case EKind::Action:
		return Action.Execute();
	case EKind::Command:
		return Command.IsValid() && CommandList.IsValid() && CommandList->ExecuteAction(Command.ToSharedRef());
	default:
		return false;
	}
}

// ---------------------------------------------------------------------------------------------------------------
// Entries and sections

FToolMenuEntry FToolMenuEntry::InitToolBarButton(const FName InName, const FToolUIActionChoice& InAction, const TAttribute<FText>& InLabel, const TAttribute<FText>& InToolTip,
	const TAttribute<FSlateIcon>& InIcon, const EUserInterfaceActionType UserInterfaceActionType, FName)
{
	FToolMenuEntry Entry;
	Entry.Name = InName;
	Entry.Type = EMultiBlockType::ToolBarButton;
	Entry.UserInterfaceActionType = UserInterfaceActionType;
	Entry.Label = InLabel;
	Entry.ToolTip = InToolTip;
	Entry.Icon = InIcon;
	Entry.Action = InAction;
	return Entry;
}

FToolMenuEntry FToolMenuEntry::InitToolBarButton(const TSharedPtr<const FUICommandInfo>& InCommand, const TAttribute<FText>& InLabelOverride, const TAttribute<FText>& InToolTipOverride,
	const TAttribute<FSlateIcon>& InIconOverride, FName, FName InNameOverride)
{
	check(InCommand.IsValid());
	FToolMenuEntry Entry;
	// Without an override the entry takes the command's own name, and that name is what FindEntry
	// and replacement in AddEntry go by.
	Entry.Name = InNameOverride.IsNone() ? InCommand->GetCommandName() : InNameOverride;
	Entry.Type = EMultiBlockType::ToolBarButton;
	Entry.UserInterfaceActionType = InCommand->GetUserInterfaceType();
	Entry.Label = InLabelOverride.IsSet() ? InLabelOverride : TAttribute<FText>(InCommand->GetLabel());
	Entry.ToolTip = InToolTipOverride.IsSet() ? InToolTipOverride : TAttribute<FText>(InCommand->GetDescription());
	Entry.Icon = InIconOverride.IsSet() ? InIconOverride : TAttribute<FSlateIcon>(InCommand->GetIcon());
	// Action stays at its default kind, None, whose Execute returns false. ExecuteToolMenuEntry
	// therefore checks Command first and looks up the action in the context.
	Entry.Command = InCommand;
	return Entry;
}

FToolMenuEntry FToolMenuEntry::InitMenuEntry(const FName InName, const TAttribute<FText>& InLabel, const TAttribute<FText>& InToolTip, const TAttribute<FSlateIcon>& InIcon,
	const FToolUIActionChoice& InAction, const EUserInterfaceActionType UserInterfaceActionType, FName)
{
	FToolMenuEntry Entry = InitToolBarButton(InName, InAction, InLabel, InToolTip, InIcon, UserInterfaceActionType);
	Entry.Type = EMultiBlockType::MenuEntry;
	return Entry;
}

FToolMenuEntry& FToolMenuSection::AddEntry(const FToolMenuEntry& Args)
{
	check(IsInGameThread());
	// Works on a copy: Args is const but the owner may have to be filled in, and Args could refer
	// to an element of Blocks, which may move when the array grows.
	FToolMenuEntry Entry = Args;
	if (!Entry.Owner.IsSet())
	{
		// An owner set by the caller is kept. With an empty owner stack the entry stays unowned.
		Entry.Owner = UToolMenus::Get()->CurrentOwner();
	}
	RecordUICall(TEXT("FToolMenuSection::AddEntry"), { Name.ToString(), Entry.Name.ToString(), OwnerText(Entry.Owner) });
	// Replacing in place keeps the entry's position: adding A, B and then A again leaves A, B with
	// the new A first. Unnamed entries skip the search, so two of them give two blocks. The
	// returned reference points into Blocks and may dangle after a later add or removal.
	if (FToolMenuEntry* Existing = Entry.Name.IsNone() ? nullptr : FindEntry(Entry.Name))
	{
		*Existing = Entry;
		return *Existing;
	}
	return Blocks.Add_GetRef(Entry);
}

FToolMenuEntry& FToolMenuSection::AddMenuEntry(const FName InName, const TAttribute<FText>& InLabel, const TAttribute<FText>& InToolTip, const TAttribute<FSlateIcon>& InIcon,
	const FToolUIActionChoice& InAction, const EUserInterfaceActionType UserInterfaceActionType)
{
	return AddEntry(FToolMenuEntry::InitMenuEntry(InName, InLabel, InToolTip, InIcon, InAction, UserInterfaceActionType));
}

FToolMenuEntry* FToolMenuSection::FindEntry(const FName InName)
{
	for (FToolMenuEntry& Entry : Blocks)
	{
		if (Entry.Name == InName)
		{
			return &Entry;
		}
	}
	return nullptr;
}

int32 FToolMenuSection::RemoveEntriesByOwner(const FToolMenuOwner InOwner)
{
	// Owners match only when pointer and name are both equal.
	return Blocks.RemoveAll([&InOwner](const FToolMenuEntry& Entry) { return Entry.Owner == InOwner; });
}

// ---------------------------------------------------------------------------------------------------------------
// Menus

FToolMenuSection& UToolMenu::FindOrAddSection(const FName SectionName)
{
	if (FToolMenuSection* Found = FindSection(SectionName))
	{
		return *Found;
	}
	return AddSection(SectionName);
}

FToolMenuSection& UToolMenu::FindOrAddSection(const FName SectionName, const TAttribute<FText>& InLabel)
{
	FToolMenuSection& Section = FindOrAddSection(SectionName);
	// An unset label leaves an existing section's label alone, whereas AddSection overwrites it
	// even with an unset one.
	if (InLabel.IsSet())
	{
		Section.Label = InLabel;
	}
	return Section;
}

FToolMenuSection& UToolMenu::AddSection(const FName SectionName, const TAttribute<FText>& InLabel)
{
	if (FToolMenuSection* Found = FindSection(SectionName))
	{
		Found->Label = InLabel;
		return *Found;
	}
	TUniquePtr<FToolMenuSection> Section(new FToolMenuSection());
	Section->Name = SectionName;
	Section->Label = InLabel;
	// Taken before MoveTemp empties the local pointer. The section lives on the heap, so the
	// reference survives growth of Sections.
	FToolMenuSection& Result = *Section;
	Sections.Add(MoveTemp(Section));
	return Result;
}

FToolMenuSection* UToolMenu::FindSection(const FName SectionName)
{
	for (const TUniquePtr<FToolMenuSection>& Section : Sections)
	{
		if (Section->Name == SectionName)
		{
			return Section.Get();
		}
	}
	return nullptr;
}

TArray<FToolMenuSection*> UToolMenu::GetStandInSections()
{
	TArray<FToolMenuSection*> Result;
	for (const TUniquePtr<FToolMenuSection>& Section : Sections)
	{
		Result.Add(Section.Get());
	}
	return Result;
}

int32 UToolMenu::RemoveEntriesByOwner(const FToolMenuOwner InOwner)
{
	int32 Removed = 0;
	for (const TUniquePtr<FToolMenuSection>& Section : Sections)
	{
		Removed += Section->RemoveEntriesByOwner(InOwner);
	}
	return Removed;
}

UToolMenus* UToolMenus::Get()
{
	check(IsInGameThread());
	if (!MenusInstance().IsValid())
	{
		MenusInstance().Reset(new UToolMenus());
	}
	return MenusInstance().Get();
}

UToolMenus* UToolMenus::TryGet()
{
	return MenusInstance().Get();
}

bool UToolMenus::IsToolMenuUIEnabled()
{
	return true;
}

FDelegateHandle UToolMenus::RegisterStartupCallback(const FSimpleMulticastDelegate::FDelegate& InDelegate)
{
	UToolMenus* Menus = Get();
	RecordUICall(TEXT("UToolMenus::RegisterStartupCallback"), { Menus->bStandInReady ? TEXT("Ready") : TEXT("Pending") });
	const FDelegateHandle Handle = InDelegate.GetHandle();
	// When ready, the callback runs before this returns and is not stored, so unregistering its
	// handle later finds nothing to remove.
	if (Menus->bStandInReady)
	{
		InDelegate.ExecuteIfBound();
	}
	else
	{
		Menus->StandInPendingCallbacks.Add(TPair<FDelegateHandle, FSimpleMulticastDelegate::FDelegate>(Handle, InDelegate));
	}
	return Handle;
}

void UToolMenus::UnRegisterStartupCallback(FDelegateHandle InHandle)
{
	if (UToolMenus* Menus = TryGet())
	{
		Menus->StandInPendingCallbacks.RemoveAll([InHandle](const auto& Pair) { return Pair.Key == InHandle; });
	}
}

void UToolMenus::UnRegisterStartupCallback(const void* UserPointer)
{
	RecordUICall(TEXT("UToolMenus::UnRegisterStartupCallback"), { FString::Printf(TEXT("%p"), UserPointer) });
	if (UToolMenus* Menus = TryGet())
	{
		// Drops every pending callback bound to this object, however many there are; those that
		// already ran have left the queue.
		Menus->StandInPendingCallbacks.RemoveAll([UserPointer](const auto& Pair) { return Pair.Value.GetObjectForRemoval() == UserPointer; });
	}
}

void UToolMenus::UnregisterOwner(FToolMenuOwner InOwner)
{
	RecordUICall(TEXT("UToolMenus::UnregisterOwner"), { OwnerText(InOwner) });
	if (UToolMenus* Menus = TryGet())
	{
		for (auto& Pair : Menus->StandInMenus)
		{
			// Only entries go; the emptied sections and menus stay registered.
			Pair.Value->RemoveEntriesByOwner(InOwner);
		}
	}
}

UToolMenu* UToolMenus::ExtendMenu(const FName Name)
{
	check(IsInGameThread());
	RecordUICall(TEXT("UToolMenus::ExtendMenu"), { Name.ToString() });
	if (UToolMenu* Found = FindMenu(Name))
	{
		return Found;
	}
	TUniquePtr<UToolMenu> Menu(new UToolMenu(Name));
	// The raw pointer is read before ownership moves into the map, and stays valid when the map
	// rehashes because the menu itself does not move.
	UToolMenu* Result = Menu.Get();
	StandInMenus.Add(Name, MoveTemp(Menu));
	return Result;
}

UToolMenu* UToolMenus::FindMenu(const FName Name)
{
	TUniquePtr<UToolMenu>* Found = StandInMenus.Find(Name);
	return Found ? Found->Get() : nullptr;
}

bool UToolMenus::IsMenuRegistered(const FName Name) const
{
	return StandInMenus.Contains(Name);
}

// ---------------------------------------------------------------------------------------------------------------
// Seams

namespace UE::StandIn
{
	void SetToolMenusReady()
	{
		UToolMenus* Menus = UToolMenus::Get();
		// Set before draining, so a callback registered from inside another runs at once instead
		// of being queued. With A and B pending and A registering C, C runs within A, and B
		// follows.
		Menus->bStandInReady = true;
		// A callback may register another; each runs once, in order.
		while (Menus->StandInPendingCallbacks.Num() > 0)
		{
			// Copied and removed before it runs, since the callback may itself change the pending
			// array.
			const FSimpleMulticastDelegate::FDelegate Callback = Menus->StandInPendingCallbacks[0].Value;
			Menus->StandInPendingCallbacks.RemoveAt(0);
			Callback.ExecuteIfBound();
		}
	}

	// Pointers to the old object, its menus, sections and entries dangle afterwards. The next Get
	// starts over with an object that is not ready.
	void ResetToolMenus()
	{
		MenusInstance().Reset();
	}

	const FToolMenuEntry* FindToolMenuEntry(FName MenuName, FName EntryName)
	{
		UToolMenus* Menus = UToolMenus::TryGet();
		UToolMenu* Menu = Menus ? Menus->FindMenu(MenuName) : nullptr;
		if (!Menu)
		{
			return nullptr;
		}
		// Entry names are unique within a section, not across the menu; the earliest added section
		// holding the name wins.
		for (FToolMenuSection* Section : Menu->GetStandInSections())
		{
			if (const FToolMenuEntry* Entry = Section->FindEntry(EntryName))
			{
				return Entry;
			}
		}
		return nullptr;
	}

	bool ExecuteToolMenuEntry(FName MenuName, FName EntryName, const FToolMenuContext& Context)
	{
		const FToolMenuEntry* Found = FindToolMenuEntry(MenuName, EntryName);
		// Recorded before the check, so an attempt on a missing entry shows in the journal too.
		RecordUICall(TEXT("ToolMenuEntry::Execute"), { MenuName.ToString(), EntryName.ToString() });
		if (!Found)
		{
			return false;
		}
		const FToolMenuEntry Entry = *Found; // the action may change the menu
		if (Entry.Command.IsValid())
		{
			// A command entry depends wholly on the context: with no command list that maps the
			// command, the result is false and nothing runs.
			const FUIAction* Action = Context.GetActionForCommand(Entry.Command);
			return Action && Action->Execute();
		}
		return Entry.Action.Execute(Context);
	}
}
