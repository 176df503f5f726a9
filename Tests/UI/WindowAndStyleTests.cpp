// Windows (destroy at the next pump), notifications, styles and painting records.
#include "UITestSupport.h"
#include "StandIn/SlateSeams.h"
#include "StandIn/GameThread.h"
#include "Framework/Application/SlateApplication.h"
#include "Framework/Notifications/NotificationManager.h"
#include "Widgets/Text/STextBlock.h"
#include "Styling/SlateStyle.h"
#include "Styling/SlateStyleRegistry.h"
#include "Styling/AppStyle.h"
#include "Brushes/SlateImageBrush.h"
#include "Textures/SlateIcon.h"
#include "Rendering/DrawElements.h"

using namespace UE::StandIn;
using namespace UE::StandIn::Test;

namespace
{
	class FWindowTest : public FUITest {};

	TSharedRef<SWindow> MakeWindow(const TCHAR* Title, TSharedRef<SWidget> Content)
	{
		return SNew(SWindow).Title(FText::FromString(Title)).ClientSize(FVector2D(560, 380)).SizingRule(ESizingRule::UserSized)
			.SupportsMaximize(false).SupportsMinimize(false)[Content];
	}
}

TEST_F(FWindowTest, RequestDestroyWindowTakesEffectAtTheNextPump)
{
	TSharedPtr<STextBlock> Text;
	TSharedRef<SWindow> Main = MakeWindow(TEXT("Editor"), SNew(STextBlock));
	FSlateApplication::Get().AddWindow(Main);
	// The active window has to be set before the dialog is added, because ToSharedRef below needs
	// a valid pointer from GetActiveTopLevelWindow.
	FSlateApplication::Get().SetStandInActiveTopLevelWindow(Main);
	TSharedRef<SWindow> Dialog = MakeWindow(TEXT("Report a Bug"), SAssignNew(Text, STextBlock));
	FSlateApplication::Get().AddWindowAsNativeChild(Dialog, FSlateApplication::Get().GetActiveTopLevelWindow().ToSharedRef());
	EXPECT_EQ(Dialog->GetParentWindow(), TSharedPtr<SWindow>(Main));
	EXPECT_FALSE(Dialog->HasMaximizeBox());
	EXPECT_EQ(Dialog->GetClientSizeInScreen(), FVector2D(560, 380));

	// The test gives up its own strong reference, so the text block lives on only through the
	// dialog's content. The weak pointer then shows when the window lets go of that content, even
	// though Dialog itself still holds the window object.
	TWeakPtr<STextBlock> WeakText = Text;
	Text.Reset();
	EXPECT_EQ(FSlateApplication::Get().FindWidgetWindow(WeakText.Pin().ToSharedRef()), TSharedPtr<SWindow>(Dialog));

	FSlateApplication::Get().RequestDestroyWindow(Dialog);
	EXPECT_TRUE(WeakText.IsValid()) << "destruction waits for the next pump";
	EXPECT_EQ(FSlateApplication::Get().GetStandInWindows().Num(), 2);

	PumpGameThread();
	EXPECT_FALSE(WeakText.IsValid());
	EXPECT_TRUE(Dialog->IsStandInDestroyed());
	EXPECT_EQ(FSlateApplication::Get().GetStandInWindows().Num(), 1);
	// The match is exact and ordered: the destroy request is journaled when it is made, and the
	// pump that carries it out adds no further entry with this prefix.
	EXPECT_EQ(JournalTexts(TEXT("FSlateApplication::")), (TArray<FString>{ TEXT("FSlateApplication::AddWindow(Editor)"),
		TEXT("FSlateApplication::AddWindowAsNativeChild(Report a Bug, Editor)"), TEXT("FSlateApplication::RequestDestroyWindow(Report a Bug)") }));
}

TEST_F(FWindowTest, DestroyingAParentTakesItsChildrenAndTicksStop)
{
	struct FTicker : public STextBlock
	{
		// Tick dereferences this without a check, so it must point at a counter before the first
		// tick. The counter is declared before the widget and therefore outlives it.
		int32* Ticks = nullptr;
		void Tick(const FGeometry&, const double, const float) override { ++*Ticks; }
	};
	int32 Ticks = 0;
	TSharedRef<FTicker> Ticker = MakeShareable(new FTicker());
	Ticker->Ticks = &Ticks;
	TSharedRef<SWindow> Parent = MakeWindow(TEXT("Parent"), SNew(STextBlock));
	TSharedRef<SWindow> Child = MakeWindow(TEXT("Child"), Ticker);
	FSlateApplication::Get().AddWindow(Parent);
	FSlateApplication::Get().AddWindowAsNativeChild(Child, Parent);
	FSlateApplication::Get().TickStandIn(0.5f);
	EXPECT_EQ(Ticks, 1);

	// Only the parent is asked to close. The pump must come before the second tick, or the child
	// would still be there to tick. Ticker is still referenced here, so a count that stays at 1
	// shows that ticking follows the window, not the lifetime of the widget.
	Parent->RequestDestroyWindow();
	PumpGameThread();
	FSlateApplication::Get().TickStandIn(0.5f);
	EXPECT_EQ(Ticks, 1);
	EXPECT_TRUE(Child->IsStandInDestroyed());
	EXPECT_TRUE(FSlateApplication::Get().GetStandInWindows().IsEmpty());
}

TEST_F(FWindowTest, NotificationsAndAttentionAreJournaled)
{
	FNotificationInfo Info(FText::FromString(TEXT("Done")));
	Info.ExpireDuration = 4.0f;
	Info.bUseSuccessFailIcons = true;
	TSharedPtr<SNotificationItem> Item = FSlateNotificationManager::Get().AddNotification(Info);
	ASSERT_TRUE(Item.IsValid());
	Item->SetCompletionState(SNotificationItem::CS_Success);
	EXPECT_EQ(Item->GetCompletionState(), SNotificationItem::CS_Success);
	ASSERT_EQ(FSlateNotificationManager::Get().GetStandInNotifications().Num(), 1);
	EXPECT_EQ(FSlateNotificationManager::Get().GetStandInNotifications()[0].Info.ExpireDuration, 4.0f);

	FSlateNotificationManager::Get().SetAllowNotifications(false);
	// A refused notification returns no item, yet the attempt is still journaled, which is why the
	// AddNotification line appears twice in the expected list.
	EXPECT_FALSE(FSlateNotificationManager::Get().AddNotification(Info).IsValid());

	TSharedRef<SWindow> Window = MakeWindow(TEXT("Editor"), SNew(STextBlock));
	Window->DrawAttention(FWindowDrawAttentionParameters(EWindowDrawAttentionRequestType::UntilActivated));
	// With no prefix the whole journal is compared, so switching notifications off and building a
	// window that is never added must leave no entries.
	EXPECT_EQ(JournalTexts(), (TArray<FString>{ TEXT("FSlateNotificationManager::AddNotification(Done, 4.0, FireAndForget, SuccessFailIcons)"),
		TEXT("SNotificationItem::SetCompletionState(Done, CS_Success)"),
		TEXT("FSlateNotificationManager::AddNotification(Done, 4.0, FireAndForget, SuccessFailIcons)"),
		TEXT("SWindow::DrawAttention(Editor, UntilActivated)") }));
}

TEST_F(FWindowTest, StyleSetsResolveBrushesAndIcons)
{
	FSlateStyleSet Style(TEXT("TestStyle"));
	Style.SetContentRoot(TEXT("/Plugins/Test/Resources"));
	EXPECT_EQ(Utf8(Style.RootToContentDir(TEXT("ToolbarIcon40"), TEXT(".png"))), "/Plugins/Test/Resources/ToolbarIcon40.png");
	Style.Set("Test.Icon", new FSlateImageBrush(Style.RootToContentDir(TEXT("ToolbarIcon40"), TEXT(".png")), FVector2D(40, 40)));
	// The icon below is given only the name Test.Icon, and its small brush is found under that
	// name with .Small added. The different sizes, 40 and 20, tell the two brushes apart.
	Style.Set("Test.Icon.Small", new FSlateImageBrush(Style.RootToContentDir(TEXT("ToolbarIcon20"), TEXT(".png")), FVector2D(20, 20)));

	EXPECT_TRUE(FSlateStyleRegistry::RegisterSlateStyle(Style));
	EXPECT_FALSE(FSlateStyleRegistry::RegisterSlateStyle(Style)) << "one set per name";
	// The icon holds names and resolves them on each call: this same object finds the real brush
	// now and a placeholder once the set is unregistered.
	const FSlateIcon Icon(TEXT("TestStyle"), TEXT("Test.Icon"));
	EXPECT_EQ(Utf8(Icon.GetIcon()->GetResourceName().ToString()), "/Plugins/Test/Resources/ToolbarIcon40.png");
	EXPECT_EQ(Icon.GetSmallIcon()->GetImageSize(), FVector2D(20, 20));

	// Style is a local object, so it has to leave the registry before the test returns.
	FSlateStyleRegistry::UnRegisterSlateStyle(Style);
	EXPECT_EQ(FSlateStyleRegistry::FindSlateStyle(TEXT("TestStyle")), nullptr);
	EXPECT_EQ(Icon.GetIcon()->StandInStyleName, FName(TEXT("Test.Icon"))) << "an unknown set gives a placeholder";
}

TEST_F(FWindowTest, MakeBoxRecordsLayerPlacementBrushAndTint)
{
	const FSlateBrush* Brush = FAppStyle::GetBrush("Graph.Node.DiffHighlight");
	EXPECT_EQ(Brush, FAppStyle::GetBrush("Graph.Node.DiffHighlight")) << "one placeholder per name";
	// Both lookups above are recorded, although the second returns the same brush pointer as the
	// first.
	EXPECT_EQ(FindUICalls(TEXT("FAppStyle::GetBrush")).Num(), 2);
	EXPECT_EQ(FSlateIcon(FAppStyle::GetAppStyleSetName(), "GraphEditor.StraightenConnections").GetIcon()->StandInStyleName, FName(TEXT("GraphEditor.StraightenConnections")));

	// A local point p maps to 2 * p + (10, 20), since the scale is applied before the translation.
	const FGeometry Geometry = FGeometry::MakeRoot(FVector2D(200, 100), FSlateLayoutTransform(2.0f, FVector2D(10, 20)));
	FSlateWindowElementList Elements;
	// The box reaches 6 units past the 200 x 100 geometry on each side: it starts at -6 and
	// measures 200 + 12 by 100 + 12. On screen it starts at (-6 * 2 + 10, -6 * 2 + 20) = (-2, 8)
	// and measures 212 * 2 = 424 by 112 * 2 = 224.
	FSlateDrawElement::MakeBox(Elements, 7, Geometry.ToPaintGeometry(FVector2D(-6, -6), FVector2D(212, 112)), Brush, ESlateDrawEffect::None, FLinearColor(0.353f, 0.11f, 0.906f, 1.0f));
	ASSERT_EQ(Elements.GetStandInElements().Num(), 1);
	const FSlateDrawElement& Box = Elements.GetStandInElements()[0];
	EXPECT_EQ(Box.Layer, 7u);
	EXPECT_EQ(Box.LocalOffset, FVector2D(-6, -6));
	EXPECT_EQ(Box.LocalSize, FVector2D(212, 112));
	EXPECT_EQ(Box.DrawPosition, FVector2D(-2, 8));
	EXPECT_EQ(Box.DrawSize, FVector2D(424, 224));
	EXPECT_EQ(Box.BrushName, FName(TEXT("Graph.Node.DiffHighlight")));
	EXPECT_EQ(Box.Tint, FLinearColor(0.353f, 0.11f, 0.906f, 1.0f));
}
