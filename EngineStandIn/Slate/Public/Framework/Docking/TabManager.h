// Tabs: spawners registered by id, live tabs invoked through them. FGlobalTabmanager holds the nomad spawners;
// a toolkit's tab manager falls back to them. Registration, invocation and activation are journaled.
#pragma once

#include "CoreMinimal.h"
#include "Textures/SlateIcon.h"
#include "Misc/Attribute.h"

// Forward declarations are enough here, since tabs and windows appear only behind pointers and
// shared references.
class SDockTab;
class SWindow;

namespace ETabState
{
	enum Type
	{
		OpenedTab = 1 << 0,
		ClosedTab = 1 << 1,
		SidebarTab = 1 << 2,
		InvalidTab = 1 << 3,
	};
}

namespace ETabSpawnerMenuType
{
	enum Type
	{
		Enabled,
		Disabled,
		Hidden,
	};
}

enum class ETabActivationCause : uint8
{
	UserClickedOnTab,
	SetDirectly,
};

enum class ELayoutExtensionPosition
{
	None,
	Before,
	After,
	Above,
	Below,
};

enum class ESidebarLocation : uint8
{
	Left,
	Right,
	None,
};

// An InstanceId of INDEX_NONE means that no particular instance is asked for.
struct SLATE_API FTabId
{
	FTabId() = default;
	FTabId(const FName InTabType) : TabType(InTabType) {}
	FTabId(const FName InTabType, const int32 InInstanceId) : TabType(InTabType), InstanceId(InInstanceId) {}

	// Leaves out InstanceId, so two instances of one tab type give the same string.
	FString ToString() const { return TabType.ToString(); }
	// INDEX_NONE on either side matches any instance of the same type. Equality is therefore not
	// transitive: (Log, 1) and (Log, 2) both equal plain Log but not each other. Do not rely on it
	// for unique keys.
	bool operator==(const FTabId& Other) const { return TabType == Other.TabType && (InstanceId == INDEX_NONE || Other.InstanceId == INDEX_NONE || InstanceId == Other.InstanceId); }

	FName TabType;
	int32 InstanceId = INDEX_NONE;
};

// Holds the owner window strongly, so keeping a copy of the arguments keeps that window alive. The
// pointer may be null, so spawners should test it before use.
class SLATE_API FSpawnTabArgs
{
public:
	FSpawnTabArgs(const TSharedPtr<SWindow>& InOwnerWindow, const FTabId& InTabBeingSpawenedId) : OwnerWindow(InOwnerWindow), TabIdBeingSpawned(InTabBeingSpawenedId) {}
	const TSharedPtr<SWindow>& GetOwnerWindow() const { return OwnerWindow; }
	const FTabId& GetTabId() const { return TabIdBeingSpawned; }

private:
	TSharedPtr<SWindow> OwnerWindow;
	FTabId TabIdBeingSpawned;
};

// The return type is a shared reference, so a spawner cannot answer with null. FCanSpawnTab is the
// delegate whose answer can be a refusal.
DECLARE_DELEGATE_RetVal_OneParam(TSharedRef<SDockTab>, FOnSpawnTab, const FSpawnTabArgs&);
DECLARE_DELEGATE_RetVal_OneParam(bool, FCanSpawnTab, const FSpawnTabArgs&);

// Describes how to make one type of tab. The setters return the entry itself, so a registration
// can be chained: RegisterTabSpawner(...).SetDisplayName(...).SetIcon(...). The two delegates have
// no getters and are reached only through the friend declaration below.
class SLATE_API FTabSpawnerEntry
{
public:
	FTabSpawnerEntry(const FName& InTabType, const FOnSpawnTab& InSpawnTabMethod, const FCanSpawnTab& InCanSpawnTab)
		: TabType(InTabType), OnSpawnTab(InSpawnTabMethod), CanSpawnTab(InCanSpawnTab) {}

	FTabSpawnerEntry& SetDisplayName(const FText& InLegibleName) { DisplayName = InLegibleName; return *this; }
	FTabSpawnerEntry& SetTooltipText(const FText& InTooltipText) { TooltipText = InTooltipText; return *this; }
	FTabSpawnerEntry& SetIcon(const FSlateIcon& InIcon) { Icon = InIcon; return *this; }
	FTabSpawnerEntry& SetMenuType(const TAttribute<ETabSpawnerMenuType::Type>& InMenuType) { MenuType = InMenuType; return *this; }
	FTabSpawnerEntry& SetCanSidebarTab(bool bInCanSidebarTab) { bCanSidebarTab = bInCanSidebarTab; return *this; }
	FTabSpawnerEntry& SetAutoGenerateMenuEntry(bool bInAutoGenerateMenuEntry) { bAutoGenerateMenuEntry = bInAutoGenerateMenuEntry; return *this; }

	FName GetTabType() const { return TabType; }
	const FText& GetDisplayName() const { return DisplayName; }
	const FText& GetTooltipText() const { return TooltipText; }
	const FSlateIcon& GetIcon() const { return Icon; }
	// Evaluated on each call, so a bound menu type may change over time. Enabled is the answer
	// when the attribute is unset.
	ETabSpawnerMenuType::Type GetMenuType() const { return MenuType.Get(ETabSpawnerMenuType::Enabled); }

private:
	FName TabType;
	FOnSpawnTab OnSpawnTab;
	FCanSpawnTab CanSpawnTab;
	FText DisplayName;
	FText TooltipText;
	FSlateIcon Icon;
	TAttribute<ETabSpawnerMenuType::Type> MenuType = ETabSpawnerMenuType::Enabled;
	bool bCanSidebarTab = true;
	bool bAutoGenerateMenuEntry = true;

	// Friendship is not inherited, so FGlobalTabmanager cannot touch the delegates itself; code
	// that runs them belongs in FTabManager.
	friend class FTabManager;
};

// Keeps two separate lists: spawners, which describe tabs that can be made, and live tabs, which
// exist now. It has to be owned by a shared pointer, which New provides.
class SLATE_API FTabManager : public TSharedFromThis<FTabManager>
{
public:
	/** A tab of a layout: its id and state. */
	struct FTab
	{
		FTab(const FTabId& InTabId, ETabState::Type InTabState) : TabId(InTabId), TabState(InTabState) {}
		FTab(const FTabId& InTabId, ETabState::Type InTabState, ESidebarLocation InSidebarLocation, float InSidebarSizeCoefficient)
			: TabId(InTabId), TabState(InTabState), SidebarLocation(InSidebarLocation), SidebarSizeCoefficient(InSidebarSizeCoefficient) {}

		FTabId TabId;
		ETabState::Type TabState;
		ESidebarLocation SidebarLocation = ESidebarLocation::None;
		float SidebarSizeCoefficient = 0.0f;
	};

	virtual ~FTabManager() = default;

	// The returned reference is for chaining setters. It points into a separately allocated entry,
	// so registering more spawners does not move it, but do not keep it past the entry's removal.
	FTabSpawnerEntry& RegisterTabSpawner(const FName TabId, const FOnSpawnTab& OnSpawnTab, const FCanSpawnTab& CanSpawnTab = FCanSpawnTab());
	bool UnregisterTabSpawner(const FName TabId);
	bool HasTabSpawner(FName TabId) const;
	/** The live tab (brought to the front), else a new one from the spawner (own, then the nomad ones); null
	 *  when no spawner has the id. */
	TSharedPtr<SDockTab> TryInvokeTab(const FTabId& TabId, bool bInvokeAsInactive = false);
	TSharedPtr<SDockTab> FindExistingLiveTab(const FTabId& TabId) const;

	/** Stand-in reads. */
	const FTabSpawnerEntry* FindStandInSpawner(FName TabId) const;
	// Returns a copy, so a caller can close tabs while looping over the result.
	TArray<TSharedRef<SDockTab>> GetStandInLiveTabs() const { return LiveTabs; }
	TArray<FName> GetStandInSpawnerIds() const
	{
		TArray<FName> Ids;
		for (const TSharedRef<FTabSpawnerEntry>& Spawner : Spawners) { Ids.Add(Spawner->GetTabType()); }
		return Ids;
	}
	// Empties both lists directly, without calling StandInCloseTab for the tabs. A tab survives if
	// something else still holds it.
	void StandInReset() { Spawners.Reset(); LiveTabs.Reset(); }

	/** Used by SDockTab. */
	void StandInBringToFront(SDockTab* Tab);
	void StandInCloseTab(const TSharedRef<SDockTab>& Tab);

	// The constructor is protected, so the object is created here, where it is accessible, and
	// then handed to MakeShareable.
	static TSharedRef<FTabManager> New() { return MakeShareable(new FTabManager()); }

protected:
	FTabManager() = default;
	// Takes the entry as an argument instead of looking it up, so it can also work with one that
	// another manager owns.
	TSharedPtr<SDockTab> SpawnFrom(FTabSpawnerEntry& Spawner, const FTabId& TabId, bool bInvokeAsInactive);
	FTabSpawnerEntry* FindSpawner(FName TabId);

	TArray<TSharedRef<FTabSpawnerEntry>> Spawners;
	// Strong references: a listed tab stays alive until it is taken off this list.
	TArray<TSharedRef<SDockTab>> LiveTabs;
};

// Nomad spawners use the same entry type as ordinary ones. FindNomadSpawner makes the protected
// FindSpawner lookup public, since another manager could not call it on this object.
class SLATE_API FGlobalTabmanager : public FTabManager
{
public:
	static const TSharedRef<FGlobalTabmanager>& Get();

	FTabSpawnerEntry& RegisterNomadTabSpawner(const FName TabId, const FOnSpawnTab& OnSpawnTab, const FCanSpawnTab& CanSpawnTab = FCanSpawnTab());
	void UnregisterNomadTabSpawner(const FName TabId);

	/** Used by other tab managers: the nomad spawner of the id. */
	FTabSpawnerEntry* FindNomadSpawner(FName TabId) { return FindSpawner(TabId); }
};
