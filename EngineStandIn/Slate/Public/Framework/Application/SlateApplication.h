// FSlateApplication: the list of top-level windows. Headless: exists only after the host (or a test) initialises
// it; AddWindow / AddWindowAsNativeChild / RequestDestroyWindow are journaled. RequestDestroyWindow takes effect
// at the next game-thread pump: the window leaves the list and drops its content, so widgets held only weakly
// become invalid then.
#pragma once

#include "CoreMinimal.h"
#include "Widgets/SWindow.h"

class SLATE_API FSlateApplication
{
public:
	static bool IsInitialized();
	/** Checks that the application is initialised. */
	static FSlateApplication& Get();

	TSharedRef<SWindow> AddWindow(TSharedRef<SWindow> InSlateWindow, const bool bShowImmediately = true);
	TSharedRef<SWindow> AddWindowAsNativeChild(TSharedRef<SWindow> InSlateWindow, TSharedRef<SWindow> InParentWindow, const bool bShowImmediately = true);
	TSharedPtr<SWindow> GetActiveTopLevelWindow() const;
	/** The window whose content tree holds the widget, or null. */
	TSharedPtr<SWindow> FindWidgetWindow(TSharedRef<const SWidget> InWidget) const;
	void RequestDestroyWindow(TSharedRef<SWindow> WindowToDestroy);
	void DestroyWindowImmediately(TSharedRef<SWindow> WindowToDestroy);
	TArray<TSharedRef<SWindow>> GetInteractiveTopLevelWindows() const { return Windows; }
	double GetCurrentTime() const { return CurrentTime; }
	float GetDeltaTime() const { return DeltaTime; }

	/** Stand-in: every window, in the order added. */
	const TArray<TSharedRef<SWindow>>& GetStandInWindows() const { return Windows; }
	void SetStandInActiveTopLevelWindow(TSharedPtr<SWindow> InWindow) { ActiveWindow = InWindow; }
	/** Stand-in: ticks every widget of every window (depth first), advancing the clock. */
	void TickStandIn(float InDeltaTime);

private:
	void DestroyNow(const TSharedRef<SWindow>& Window);

	TArray<TSharedRef<SWindow>> Windows;
	TWeakPtr<SWindow> ActiveWindow;
	double CurrentTime = 0.0;
	float DeltaTime = 0.0f;
};
