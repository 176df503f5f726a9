#include "Framework/Docking/TabManager.h"
#include "Framework/Docking/LayoutExtender.h"
#include "Widgets/Docking/SDockTab.h"
#include "StandIn/SlateJournal.h"

using UE::StandIn::RecordUICall;

namespace
{
	const TCHAR* PositionName(ELayoutExtensionPosition Position)
	{
		switch (Position)
		{
		case ELayoutExtensionPosition::Before: return TEXT("Before");
		case ELayoutExtensionPosition::After: return TEXT("After");
		case ELayoutExtensionPosition::Above: return TEXT("Above");
		case ELayoutExtensionPosition::Below: return TEXT("Below");
		default: return TEXT("None");
		}
	}
}

// ---------------------------------------------------------------------------------------------------------------
// FTabManager

FTabSpawnerEntry& FTabManager::RegisterTabSpawner(const FName TabId, const FOnSpawnTab& OnSpawnTab, const FCanSpawnTab& CanSpawnTab)
{
	check(IsInGameThread());
	RecordUICall(TEXT("FTabManager::RegisterTabSpawner"), { TabId.ToString() });
	// The engine asserts on a duplicate id; a stand-in check would hide the plugin's own ordering faults less well
	// than replacing, so the newer spawner wins and the journal shows both registrations.
	UnregisterTabSpawner(TabId);
	TSharedRef<FTabSpawnerEntry> Entry = MakeShareable(new FTabSpawnerEntry(TabId, OnSpawnTab, CanSpawnTab));
	Spawners.Add(Entry);
	return Entry.Get();
}

bool FTabManager::UnregisterTabSpawner(const FName TabId)
{
	return Spawners.RemoveAll([TabId](const TSharedRef<FTabSpawnerEntry>& Entry) { return Entry->TabType == TabId; }) > 0;
}

bool FTabManager::HasTabSpawner(FName TabId) const
{
	return FindStandInSpawner(TabId) != nullptr;
}

const FTabSpawnerEntry* FTabManager::FindStandInSpawner(FName TabId) const
{
	for (const TSharedRef<FTabSpawnerEntry>& Entry : Spawners)
	{
		if (Entry->TabType == TabId)
		{
			return &Entry.Get();
		}
	}
	return nullptr;
}

FTabSpawnerEntry* FTabManager::FindSpawner(FName TabId)
{
	return const_cast<FTabSpawnerEntry*>(FindStandInSpawner(TabId));
}

TSharedPtr<SDockTab> FTabManager::FindExistingLiveTab(const FTabId& TabId) const
{
	for (const TSharedRef<SDockTab>& Tab : LiveTabs)
	{
		if (Tab->GetLayoutIdentifier() == TabId)
		{
			return Tab;
		}
	}
	return nullptr;
}

TSharedPtr<SDockTab> FTabManager::TryInvokeTab(const FTabId& TabId, bool bInvokeAsInactive)
{
	check(IsInGameThread());
	RecordUICall(TEXT("FTabManager::TryInvokeTab"), { TabId.ToString() });
	if (TSharedPtr<SDockTab> Existing = FindExistingLiveTab(TabId))
	{
		if (!bInvokeAsInactive)
		{
			StandInBringToFront(Existing.Get());
		}
		return Existing;
	}
	FTabSpawnerEntry* Spawner = FindSpawner(TabId.TabType);
	if (!Spawner && this != &FGlobalTabmanager::Get().Get())
	{
		Spawner = FGlobalTabmanager::Get()->FindNomadSpawner(TabId.TabType);
	}
	return Spawner ? SpawnFrom(*Spawner, TabId, bInvokeAsInactive) : nullptr;
}

TSharedPtr<SDockTab> FTabManager::SpawnFrom(FTabSpawnerEntry& Spawner, const FTabId& TabId, bool bInvokeAsInactive)
{
	const FSpawnTabArgs Args(nullptr, TabId);
	if (Spawner.CanSpawnTab.IsBound() && !Spawner.CanSpawnTab.Execute(Args))
	{
		return nullptr;
	}
	if (!Spawner.OnSpawnTab.IsBound())
	{
		return nullptr;
	}
	TSharedRef<SDockTab> Tab = Spawner.OnSpawnTab.Execute(Args);
	Tab->StandInSetOwner(AsShared(), FTabId(Spawner.TabType));
	if (Tab->GetTabLabel().IsEmpty())
	{
		Tab->SetLabel(Spawner.DisplayName);
	}
	LiveTabs.Add(Tab);
	if (!bInvokeAsInactive || LiveTabs.Num() == 1)
	{
		StandInBringToFront(&Tab.Get());
	}
	return Tab;
}

void FTabManager::StandInBringToFront(SDockTab* Tab)
{
	// Headless docking: the live tabs of one manager share one stack, so one of them is in front.
	for (const TSharedRef<SDockTab>& Live : LiveTabs)
	{
		Live->StandInSetForeground(&Live.Get() == Tab);
	}
}

void FTabManager::StandInCloseTab(const TSharedRef<SDockTab>& Tab)
{
	const bool bWasForeground = Tab->IsForeground();
	LiveTabs.Remove(Tab);
	Tab->StandInSetForeground(false);
	if (bWasForeground && LiveTabs.Num() > 0)
	{
		StandInBringToFront(&LiveTabs.Last().Get());
	}
}

// ---------------------------------------------------------------------------------------------------------------
// FGlobalTabmanager

const TSharedRef<FGlobalTabmanager>& FGlobalTabmanager::Get()
{
	static const TSharedRef<FGlobalTabmanager> Instance = MakeShareable(new FGlobalTabmanager());
	return Instance;
}

FTabSpawnerEntry& FGlobalTabmanager::RegisterNomadTabSpawner(const FName TabId, const FOnSpawnTab& OnSpawnTab, const FCanSpawnTab& CanSpawnTab)
{
	RecordUICall(TEXT("FGlobalTabmanager::RegisterNomadTabSpawner"), { TabId.ToString() });
	return RegisterTabSpawner(TabId, OnSpawnTab, CanSpawnTab);
}

void FGlobalTabmanager::UnregisterNomadTabSpawner(const FName TabId)
{
	check(IsInGameThread());
	RecordUICall(TEXT("FGlobalTabmanager::UnregisterNomadTabSpawner"), { TabId.ToString() });
	UnregisterTabSpawner(TabId);
}

// ---------------------------------------------------------------------------------------------------------------
// SDockTab

void SDockTab::Construct(const FArguments& InArgs)
{
	TabRole = InArgs._TabRole;
	Label = InArgs._Label;
	OnTabClosed = InArgs._OnTabClosed;
	ChildSlot.Padding(InArgs._ContentPadding.IsSet() ? InArgs._ContentPadding : TAttribute<FMargin>(FMargin(0.0f)))[InArgs._Content.GetWidget()];
}

void SDockTab::ActivateInParent(ETabActivationCause InActivationCause)
{
	check(IsInGameThread());
	RecordUICall(TEXT("SDockTab::ActivateInParent"),
		{ LayoutIdentifier.ToString(), InActivationCause == ETabActivationCause::SetDirectly ? TEXT("SetDirectly") : TEXT("UserClickedOnTab") });
	if (TSharedPtr<FTabManager> Manager = OwnerManager.Pin())
	{
		Manager->StandInBringToFront(this);
	}
	else
	{
		bIsForeground = true;
	}
}

bool SDockTab::RequestCloseTab()
{
	check(IsInGameThread());
	RecordUICall(TEXT("SDockTab::RequestCloseTab"), { LayoutIdentifier.ToString() });
	TSharedRef<SDockTab> Self = StaticCastSharedRef<SDockTab>(AsShared());
	if (TSharedPtr<FTabManager> Manager = OwnerManager.Pin())
	{
		Manager->StandInCloseTab(Self);
	}
	OnTabClosed.ExecuteIfBound(Self);
	ChildSlot[SNullWidget::NullWidget];
	return true;
}

// ---------------------------------------------------------------------------------------------------------------
// FLayoutExtender

void FLayoutExtender::ExtendLayout(FTabId PredicateTabId, ELayoutExtensionPosition Position, FTabManager::FTab TabToAdd)
{
	RecordUICall(TEXT("FLayoutExtender::ExtendLayout"), { PredicateTabId.ToString(), PositionName(Position), TabToAdd.TabId.ToString(),
		TabToAdd.TabState == ETabState::ClosedTab ? TEXT("ClosedTab") : TabToAdd.TabState == ETabState::OpenedTab ? TEXT("OpenedTab") : TEXT("OtherState") });
	Extensions.Add(FStandInExtension{ PredicateTabId, NAME_None, Position, TabToAdd });
}

void FLayoutExtender::ExtendStack(FName StackId, ELayoutExtensionPosition Position, FTabManager::FTab TabToAdd)
{
	RecordUICall(TEXT("FLayoutExtender::ExtendStack"), { StackId.ToString(), PositionName(Position), TabToAdd.TabId.ToString() });
	Extensions.Add(FStandInExtension{ FTabId(), StackId, Position, TabToAdd });
}
