// Notifications: FNotificationInfo describes one; SNotificationItem is the shown item whose completion state and
// text can change. Headless: items are kept by the notification manager and journaled.
#pragma once

#include "Widgets/SCompoundWidget.h"
#include "Styling/SlateBrush.h"

struct FNotificationButtonInfo
{
	FText Text;
	FText ToolTip;
	FSimpleDelegate Callback;
};

struct FNotificationInfo
{
	explicit FNotificationInfo(const FText& InText) : Text(InText) {}

	TAttribute<FText> Text;
	TAttribute<FText> SubText;
	const FSlateBrush* Image = nullptr;
	float FadeInDuration = 0.5f;
	float FadeOutDuration = 2.0f;
	float ExpireDuration = 1.0f;
	bool bUseThrobber = true;
	bool bUseSuccessFailIcons = true;
	bool bUseLargeFont = true;
	float WidthOverride = 0.0f;
	bool bFireAndForget = true;
	bool bAllowThrottleWhenFrameRateIsLow = true;
	TArray<FNotificationButtonInfo> ButtonDetails;
	FText HyperlinkText;
	FSimpleDelegate Hyperlink;
};

class SLATE_API SNotificationItem : public SCompoundWidget
{
public:
	enum ECompletionState
	{
		CS_None,
		CS_Pending,
		CS_Success,
		CS_Fail,
	};

	virtual void SetText(const TAttribute<FText>& InText) = 0;
	virtual void SetSubText(const TAttribute<FText>& InSubText) = 0;
	virtual void SetCompletionState(ECompletionState State) = 0;
	virtual ECompletionState GetCompletionState() const = 0;
	virtual void SetExpireDuration(float InExpireDuration) = 0;
	virtual void ExpireAndFadeout() = 0;
	virtual void Fadeout() = 0;
};
