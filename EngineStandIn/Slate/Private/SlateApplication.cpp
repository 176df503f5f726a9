#include "Framework/Application/SlateApplication.h"
#include "Framework/Notifications/NotificationManager.h"
#include "Framework/Docking/TabManager.h"
#include "Async/Async.h"
#include "StandIn/SlateSeams.h"
#include "StandIn/SlateJournal.h"

using UE::StandIn::RecordUICall;

namespace
{
	TUniquePtr<FSlateApplication>& Application()
	{
		static TUniquePtr<FSlateApplication> Instance;
		return Instance;
	}

	void TickTree(const TSharedRef<SWidget>& Widget, const FGeometry& Geometry, double CurrentTime, float DeltaTime)
	{
		if (Widget == SNullWidget::NullWidget)
		{
			return;
		}
		Widget->Tick(Geometry, CurrentTime, DeltaTime);
		for (const TSharedRef<SWidget>& Child : Widget->GetStandInChildren())
		{
			TickTree(Child, Geometry, CurrentTime, DeltaTime);
		}
	}

	bool TreeHolds(const TSharedRef<SWidget>& Root, const SWidget* Target)
	{
		if (&Root.Get() == Target)
		{
			return true;
		}
		for (const TSharedRef<SWidget>& Child : Root->GetStandInChildren())
		{
			if (TreeHolds(Child, Target))
			{
				return true;
			}
		}
		return false;
	}

	/** Headless notification item: keeps the state it is given. */
	class SStandInNotificationItem : public SNotificationItem
	{
	public:
		SLATE_BEGIN_ARGS(SStandInNotificationItem) {}
		SLATE_END_ARGS()

		void Construct(const FArguments&, const FNotificationInfo& Info) { Text = Info.Text; SubText = Info.SubText; ExpireDuration = Info.ExpireDuration; }
		void SetText(const TAttribute<FText>& InText) override { Text = InText; }
		void SetSubText(const TAttribute<FText>& InSubText) override { SubText = InSubText; }
		void SetCompletionState(ECompletionState State) override
		{
			static const TCHAR* Names[] = { TEXT("CS_None"), TEXT("CS_Pending"), TEXT("CS_Success"), TEXT("CS_Fail") };
			RecordUICall(TEXT("SNotificationItem::SetCompletionState"), { Text.Get(FText::GetEmpty()).ToString(), Names[State] });
			CompletionState = State;
		}
		ECompletionState GetCompletionState() const override { return CompletionState; }
		void SetExpireDuration(float InExpireDuration) override { ExpireDuration = InExpireDuration; }
		void ExpireAndFadeout() override { bFadedOut = true; }
		void Fadeout() override { bFadedOut = true; }

	private:
		TAttribute<FText> Text;
		TAttribute<FText> SubText;
		ECompletionState CompletionState = CS_None;
		float ExpireDuration = 0.0f;
		bool bFadedOut = false;
	};
}

// ---------------------------------------------------------------------------------------------------------------
// SWindow

void SWindow::Construct(const FArguments& InArgs)
{
	Title = InArgs._Title;
	ClientSize = InArgs._ClientSize;
	SizingRule = InArgs._SizingRule;
	bHasMaximizeButton = InArgs._SupportsMaximize;
	bHasMinimizeButton = InArgs._SupportsMinimize;
	bHasCloseButton = InArgs._HasCloseButton;
	AutoCenter = InArgs._AutoCenter;
	ChildSlot[InArgs._Content.GetWidget()];
}

void SWindow::DrawAttention(const FWindowDrawAttentionParameters& Parameters)
{
	check(IsInGameThread());
	RecordUICall(TEXT("SWindow::DrawAttention"),
		{ GetTitle().ToString(), Parameters.RequestType == EWindowDrawAttentionRequestType::UntilActivated ? TEXT("UntilActivated") : TEXT("Stop") });
}

void SWindow::RequestDestroyWindow()
{
	if (FSlateApplication::IsInitialized())
	{
		FSlateApplication::Get().RequestDestroyWindow(StaticCastSharedRef<SWindow>(AsShared()));
	}
}

// ---------------------------------------------------------------------------------------------------------------
// FSlateApplication

bool FSlateApplication::IsInitialized()
{
	return Application().IsValid();
}

FSlateApplication& FSlateApplication::Get()
{
	check(IsInitialized());
	return *Application();
}

TSharedRef<SWindow> FSlateApplication::AddWindow(TSharedRef<SWindow> InSlateWindow, const bool bShowImmediately)
{
	check(IsInGameThread());
	RecordUICall(TEXT("FSlateApplication::AddWindow"), { InSlateWindow->GetTitle().ToString() });
	Windows.AddUnique(InSlateWindow);
	if (bShowImmediately)
	{
		InSlateWindow->ShowWindow();
	}
	return InSlateWindow;
}

TSharedRef<SWindow> FSlateApplication::AddWindowAsNativeChild(TSharedRef<SWindow> InSlateWindow, TSharedRef<SWindow> InParentWindow, const bool bShowImmediately)
{
	check(IsInGameThread());
	RecordUICall(TEXT("FSlateApplication::AddWindowAsNativeChild"), { InSlateWindow->GetTitle().ToString(), InParentWindow->GetTitle().ToString() });
	InSlateWindow->ParentWindow = InParentWindow;
	Windows.AddUnique(InSlateWindow);
	if (bShowImmediately)
	{
		InSlateWindow->ShowWindow();
	}
	return InSlateWindow;
}

TSharedPtr<SWindow> FSlateApplication::GetActiveTopLevelWindow() const
{
	TSharedPtr<SWindow> Active = ActiveWindow.Pin();
	return Active.IsValid() && !Active->IsStandInDestroyed() ? Active : nullptr;
}

TSharedPtr<SWindow> FSlateApplication::FindWidgetWindow(TSharedRef<const SWidget> InWidget) const
{
	for (const TSharedRef<SWindow>& Window : Windows)
	{
		if (TreeHolds(Window, &InWidget.Get()))
		{
			return Window;
		}
	}
	return nullptr;
}

void FSlateApplication::RequestDestroyWindow(TSharedRef<SWindow> WindowToDestroy)
{
	check(IsInGameThread());
	RecordUICall(TEXT("FSlateApplication::RequestDestroyWindow"), { WindowToDestroy->GetTitle().ToString() });
	// The engine destroys requested windows on its next tick; the stand-in's tick is the next game-thread pump.
	TWeakPtr<SWindow> Weak = WindowToDestroy;
	AsyncTask(ENamedThreads::GameThread, [Weak]()
		{
			TSharedPtr<SWindow> Window = Weak.Pin();
			if (Window.IsValid() && FSlateApplication::IsInitialized())
			{
				FSlateApplication::Get().DestroyNow(Window.ToSharedRef());
			}
		});
}

void FSlateApplication::DestroyWindowImmediately(TSharedRef<SWindow> WindowToDestroy)
{
	DestroyNow(WindowToDestroy);
}

void FSlateApplication::DestroyNow(const TSharedRef<SWindow>& Window)
{
	if (Window->bDestroyed)
	{
		return;
	}
	// Child windows go with their parent, as native children do.
	for (const TSharedRef<SWindow>& Other : TArray<TSharedRef<SWindow>>(Windows))
	{
		if (Other->ParentWindow.Pin() == Window)
		{
			DestroyNow(Other);
		}
	}
	Window->bDestroyed = true;
	Window->bIsVisible = false;
	Windows.Remove(Window);
	Window->ChildSlot[SNullWidget::NullWidget];
}

void FSlateApplication::TickStandIn(float InDeltaTime)
{
	DeltaTime = InDeltaTime;
	CurrentTime += InDeltaTime;
	for (const TSharedRef<SWindow>& Window : TArray<TSharedRef<SWindow>>(Windows))
	{
		const FGeometry Geometry = FGeometry::MakeRoot(Window->GetClientSizeInScreen(), FSlateLayoutTransform());
		TickTree(Window, Geometry, CurrentTime, InDeltaTime);
	}
}

// ---------------------------------------------------------------------------------------------------------------
// Notifications

FSlateNotificationManager& FSlateNotificationManager::Get()
{
	static FSlateNotificationManager Instance;
	return Instance;
}

TSharedPtr<SNotificationItem> FSlateNotificationManager::AddNotification(const FNotificationInfo& Info)
{
	check(IsInGameThread());
	RecordUICall(TEXT("FSlateNotificationManager::AddNotification"),
		{ Info.Text.Get(FText::GetEmpty()).ToString(), FString::SanitizeFloat(Info.ExpireDuration), Info.bFireAndForget ? TEXT("FireAndForget") : TEXT("Kept"),
			Info.bUseSuccessFailIcons ? TEXT("SuccessFailIcons") : TEXT("NoIcons") });
	if (!bAllowNotifications)
	{
		return nullptr;
	}
	TSharedRef<SStandInNotificationItem> Item = SNew(SStandInNotificationItem, Info);
	Records.Add(FStandInRecord{ Info, Item });
	return Item;
}

// ---------------------------------------------------------------------------------------------------------------
// Seams

namespace UE::StandIn
{
	void InitializeSlateApplication()
	{
		if (!Application().IsValid())
		{
			Application().Reset(new FSlateApplication());
		}
	}

	void ShutdownSlateApplication()
	{
		if (Application().IsValid())
		{
			for (const TSharedRef<SWindow>& Window : TArray<TSharedRef<SWindow>>(Application()->GetStandInWindows()))
			{
				Application()->DestroyWindowImmediately(Window);
			}
			Application().Reset();
		}
	}

	void ResetSlateState()
	{
		FGlobalTabmanager::Get()->StandInReset();
		FSlateNotificationManager::Get().ResetStandIn();
	}
}
