// Tool menus. Headless: menus are records of sections and entries, each entry with the owner that was current
// when it was added (FToolMenuOwnerScoped). Start-up callbacks run once the menus are ready (right after
// registration when they already are); tests mark them ready and execute entries with or without a context.
// UToolMenus and UToolMenu are plain objects here (header: ToolMenus.h for all types; the engine splits them).
#pragma once

#include "CoreMinimal.h"
#include "Misc/Attribute.h"
#include "Textures/SlateIcon.h"
#include "Framework/Commands/UIAction.h"
#include "Framework/Commands/UICommandInfo.h"
#include "Framework/Commands/UICommandList.h"
#include "UObject/Object.h"
#include "Templates/Casts.h"

struct FToolMenuContext;

DECLARE_DELEGATE_OneParam(FToolMenuExecuteAction, const FToolMenuContext&);
DECLARE_DELEGATE_RetVal_OneParam(bool, FToolMenuCanExecuteAction, const FToolMenuContext&);

/** Who added an entry: a pointer (usually the module) or a name. */
struct TOOLMENUS_API FToolMenuOwner
{
	FToolMenuOwner() = default;
	FToolMenuOwner(const void* InPointer) : Pointer(InPointer) {}
	FToolMenuOwner(const FName& InName) : Name(InName) {}
	FToolMenuOwner(const TCHAR* InName) : Name(InName) {}
	FToolMenuOwner(const ANSICHAR* InName) : Name(InName) {}

	bool IsSet() const { return Pointer != nullptr || !Name.IsNone(); }
	bool operator==(const FToolMenuOwner& Other) const { return Pointer == Other.Pointer && Name == Other.Name; }
	bool operator!=(const FToolMenuOwner& Other) const { return !(*this == Other); }

	const void* Pointer = nullptr;
	FName Name;
};

/** Makes Owner the owner of the entries added while it lives. */
struct TOOLMENUS_API FToolMenuOwnerScoped
{
	explicit FToolMenuOwnerScoped(const FToolMenuOwner& InOwner);
	~FToolMenuOwnerScoped();
	FToolMenuOwner GetOwner() const { return Owner; }

private:
	FToolMenuOwner Owner;
};

/** What a menu entry is shown for: context objects (found by class) and command lists. */
struct TOOLMENUS_API FToolMenuContext
{
	FToolMenuContext() = default;
	explicit FToolMenuContext(UObject* InContext) { AddObject(InContext); }
	FToolMenuContext(TSharedPtr<FUICommandList> InCommandList, UObject* InContext = nullptr)
	{
		AppendCommandList(InCommandList);
		AddObject(InContext);
	}

	void AddObject(UObject* InObject)
	{
		if (InObject)
		{
			ContextObjects.AddUnique(InObject);
		}
	}
	void AppendCommandList(const TSharedPtr<FUICommandList>& InCommandList)
	{
		if (InCommandList.IsValid())
		{
			CommandLists.Add(InCommandList.ToSharedRef());
		}
	}

	/** The first context object of class T (or a subclass), or null. */
	template <typename TContextType>
	TContextType* FindContext() const
	{
		for (UObject* Object : ContextObjects)
		{
			if (TContextType* Found = Cast<TContextType>(Object))
			{
				return Found;
			}
		}
		return nullptr;
	}

	bool IsEditing() const { return false; }
	/** The mapped action of the command in the context's lists, or null. */
	const FUIAction* GetActionForCommand(TSharedPtr<const FUICommandInfo> Command) const;

	TArray<UObject*> ContextObjects;
	TArray<TSharedRef<FUICommandList>> CommandLists;
};

/** A menu action that sees the context. */
struct FToolUIAction
{
	FToolUIAction() = default;
	FToolUIAction(const FToolMenuExecuteAction& InExecuteAction) : ExecuteAction(InExecuteAction) {}
	FToolUIAction(const FToolMenuExecuteAction& InExecuteAction, const FToolMenuCanExecuteAction& InCanExecuteAction)
		: ExecuteAction(InExecuteAction), CanExecuteAction(InCanExecuteAction) {}

	FToolMenuExecuteAction ExecuteAction;
	FToolMenuCanExecuteAction CanExecuteAction;
};

/** One of: a context action, a plain action, or a command (run through a command list). */
class TOOLMENUS_API FToolUIActionChoice
{
public:
	FToolUIActionChoice() = default;
	FToolUIActionChoice(const FToolUIAction& InAction) : ToolAction(InAction), Kind(EKind::ToolAction) {}
	FToolUIActionChoice(const FToolMenuExecuteAction& InAction) : ToolAction(InAction), Kind(EKind::ToolAction) {}
	FToolUIActionChoice(const FUIAction& InAction) : Action(InAction), Kind(EKind::Action) {}
	FToolUIActionChoice(const FExecuteAction& InAction) : Action(InAction), Kind(EKind::Action) {}
	FToolUIActionChoice(const TSharedPtr<const FUICommandInfo>& InCommand, const FUICommandList& InCommandList);

	const FToolUIAction* GetToolUIAction() const { return Kind == EKind::ToolAction ? &ToolAction : nullptr; }
	const FUIAction* GetUIAction() const { return Kind == EKind::Action ? &Action : nullptr; }

	/** Runs the action with the context when it can; true when it ran. */
	bool Execute(const FToolMenuContext& Context) const;

private:
	enum class EKind : uint8 { None, ToolAction, Action, Command };
	FToolUIAction ToolAction;
	FUIAction Action;
	TSharedPtr<const FUICommandInfo> Command;
	TSharedPtr<const FUICommandList> CommandList;
	EKind Kind = EKind::None;
};

enum class EMultiBlockType : uint8
{
	None,
	ButtonRow,
	EditableText,
	Heading,
	MenuEntry,
	Separator,
	ToolBarButton,
	ToolBarComboButton,
	Widget,
};

struct TOOLMENUS_API FToolMenuEntry
{
	FToolMenuEntry() = default;

	static FToolMenuEntry InitToolBarButton(const FName InName, const FToolUIActionChoice& InAction, const TAttribute<FText>& InLabel = TAttribute<FText>(),
		const TAttribute<FText>& InToolTip = TAttribute<FText>(), const TAttribute<FSlateIcon>& InIcon = TAttribute<FSlateIcon>(),
		const EUserInterfaceActionType UserInterfaceActionType = EUserInterfaceActionType::Button, FName InTutorialHighlightName = NAME_None);
	static FToolMenuEntry InitToolBarButton(const TSharedPtr<const FUICommandInfo>& InCommand, const TAttribute<FText>& InLabelOverride = TAttribute<FText>(),
		const TAttribute<FText>& InToolTipOverride = TAttribute<FText>(), const TAttribute<FSlateIcon>& InIconOverride = TAttribute<FSlateIcon>(),
		FName InTutorialHighlightName = NAME_None, FName InNameOverride = NAME_None);
	static FToolMenuEntry InitMenuEntry(const FName InName, const TAttribute<FText>& InLabel, const TAttribute<FText>& InToolTip, const TAttribute<FSlateIcon>& InIcon,
		const FToolUIActionChoice& InAction, const EUserInterfaceActionType UserInterfaceActionType = EUserInterfaceActionType::Button, FName InTutorialHighlightName = NAME_None);

	FName Name;
	EMultiBlockType Type = EMultiBlockType::None;
	EUserInterfaceActionType UserInterfaceActionType = EUserInterfaceActionType::Button;
	TAttribute<FText> Label;
	TAttribute<FText> ToolTip;
	TAttribute<FSlateIcon> Icon;
	FToolUIActionChoice Action;
	/** A command entry: run through the context's command lists. */
	TSharedPtr<const FUICommandInfo> Command;
	FToolMenuOwner Owner;
	FName StyleNameOverride;
};

struct TOOLMENUS_API FToolMenuSection
{
	FToolMenuSection() = default;

	/** Adds the entry (an entry of the same name is replaced in place), owned by the current owner. */
	FToolMenuEntry& AddEntry(const FToolMenuEntry& Args);
	FToolMenuEntry& AddMenuEntry(const FName InName, const TAttribute<FText>& InLabel, const TAttribute<FText>& InToolTip, const TAttribute<FSlateIcon>& InIcon,
		const FToolUIActionChoice& InAction, const EUserInterfaceActionType UserInterfaceActionType = EUserInterfaceActionType::Button);
	FToolMenuEntry* FindEntry(const FName InName);
	int32 RemoveEntriesByOwner(const FToolMenuOwner InOwner);

	FName Name;
	TAttribute<FText> Label;
	TArray<FToolMenuEntry> Blocks;
};

class TOOLMENUS_API UToolMenu
{
public:
	explicit UToolMenu(FName InMenuName) : MenuName(InMenuName) {}

	FToolMenuSection& FindOrAddSection(const FName SectionName);
	FToolMenuSection& FindOrAddSection(const FName SectionName, const TAttribute<FText>& InLabel);
	FToolMenuSection& AddSection(const FName SectionName, const TAttribute<FText>& InLabel = TAttribute<FText>());
	FToolMenuSection* FindSection(const FName SectionName);
	FName GetMenuName() const { return MenuName; }

	/** Stand-in reads: sections in the order added. */
	TArray<FToolMenuSection*> GetStandInSections();
	int32 RemoveEntriesByOwner(const FToolMenuOwner InOwner);

private:
	FName MenuName;
	TArray<TUniquePtr<FToolMenuSection>> Sections;
};

class TOOLMENUS_API UToolMenus
{
public:
	/** The menus object (made on first use). */
	static UToolMenus* Get();
	/** Null before first use and after the stand-in reset. */
	static UToolMenus* TryGet();
	static bool IsToolMenuUIEnabled();

	/** Runs the callback once the menus are ready (now, when they already are). */
	static FDelegateHandle RegisterStartupCallback(const FSimpleMulticastDelegate::FDelegate& InDelegate);
	static void UnRegisterStartupCallback(FDelegateHandle InHandle);
	static void UnRegisterStartupCallback(const void* UserPointer);
	/** Removes every entry of the owner from every menu. */
	static void UnregisterOwner(FToolMenuOwner InOwner);

	/** The menu to extend (made when missing). */
	UToolMenu* ExtendMenu(const FName Name);
	UToolMenu* FindMenu(const FName Name);
	bool IsMenuRegistered(const FName Name) const;
	void RefreshAllWidgets() {}

	/** Used by FToolMenuOwnerScoped and the sections. */
	void PushOwner(const FToolMenuOwner& InOwner) { OwnerStack.Add(InOwner); }
	void PopOwner() { if (OwnerStack.Num() > 0) { OwnerStack.Pop(); } }
	FToolMenuOwner CurrentOwner() const { return OwnerStack.Num() > 0 ? OwnerStack.Last() : FToolMenuOwner(); }

	/** Stand-in state. */
	bool bStandInReady = false;
	TArray<TPair<FDelegateHandle, FSimpleMulticastDelegate::FDelegate>> StandInPendingCallbacks;
	TMap<FName, TUniquePtr<UToolMenu>> StandInMenus;

private:
	TArray<FToolMenuOwner> OwnerStack;
};
