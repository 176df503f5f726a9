// The Blueprint editor module's events, the editor's commands and tabs, the toolbar context, and the graph
// editor's node widget factories and painting.
#include "CoreMinimal.h"
#include "BlueprintEditorModule.h"
#include "BlueprintEditor.h"
#include "BlueprintEditorTabs.h"
#include "Toolkits/AssetEditorToolkitMenuContext.h"
#include "WorkflowOrientedApp/WorkflowTabFactory.h"
#include "Framework/Commands/Commands.h"
#include "Widgets/Text/STextBlock.h"
#include "ToolMenus.h"
#include "EdGraphUtilities.h"
#include "EdGraph/EdGraph.h"
#include "EdGraphSchema_K2.h"
#include "K2Node_IfThenElse.h"
#include "K2Node_Event.h"
#include "EdGraphNode_Comment.h"
#include "KismetNodes/SGraphNodeK2Default.h"
#include "SGraphNodeDefault.h"
#include "Styling/AppStyle.h"
#include "Kismet2/BlueprintEditorUtils.h"
#include "Kismet2/KismetEditorUtilities.h"
#include "Engine/BlueprintGeneratedClass.h"
#include "UObject/Package.h"
#include "Modules/ModuleManager.h"
#include "StandIn/BlueprintEditorSeams.h"
#include "StandIn/GraphNodeWidgetSeams.h"
#include "StandIn/SlateSeams.h"
#include "StandIn/SlateJournal.h"
#include "StandIn/ToolMenusSeams.h"
#include "StandIn/ObjectSystem.h"
#include <gtest/gtest.h>

using namespace UE::StandIn;

namespace
{
	// The converter's buffer dies at the end of the expression, so the text is copied into a
	// std::string, which gtest can also print when a comparison fails.
	std::string Utf8(const FString& Text) { return std::string(TCHAR_TO_UTF8(*Text)); }

	// A TCommands set is a singleton: Get() works between Register and Unregister, which the
	// fixture calls in SetUp and TearDown. An editor opened outside that span would fail in
	// OnTabs.
	class FFormatCommands : public TCommands<FFormatCommands>
	{
	public:
		FFormatCommands() : TCommands<FFormatCommands>(TEXT("TestFormat"), FText::FromString(TEXT("Format")), NAME_None, NAME_None) {}
		void RegisterCommands() override
		{
#define LOCTEXT_NAMESPACE "TestFormatCommands"
			// UI_COMMAND reads LOCTEXT_NAMESPACE, so it has to stay inside the define. The chord
			// Ctrl+Shift+L is repeated by hand in the first test; change both together.
			UI_COMMAND(FormatGraph, "Format Graph", "Lay out the graph", EUserInterfaceActionType::Button, FInputChord(EModifierKey::Control | EModifierKey::Shift, EKeys::L));
#undef LOCTEXT_NAMESPACE
		}
		TSharedPtr<FUICommandInfo> FormatGraph;
	};

	/** A chat-like tab offered in every mode. */
	class FChatTabFactory : public FWorkflowTabFactory
	{
	public:
		// The name passed to the base class is the tab's identity. OnLayout and TryInvokeTab use
		// the same "Chat", and a different spelling in one of them would break the link between
		// layout, factory and tab.
		explicit FChatTabFactory(TSharedPtr<FBlueprintEditor> Editor) : FWorkflowTabFactory(TEXT("Chat"), Editor)
		{
			TabLabel = FText::FromString(TEXT("Chat"));
			ViewMenuDescription = FText::FromString(TEXT("Chat"));
			// A singleton tab has one instance, so invoking it again must return the open tab
			// instead of spawning another.
			bIsSingleton = true;
		}
		TSharedRef<SWidget> CreateTabBody(const FWorkflowTabSpawnInfo&) const override { return SNew(STextBlock).Text(FText::FromString(TEXT("chat body"))); }
	};

	/** Listens to the module the way an editor extension does. */
	struct FExtension
	{
		// Runs once per editor mode. The factory goes into each mode's own tab set, while the
		// command is mapped on the first call for an editor and skipped on the later ones.
		void OnTabs(FWorkflowAllowedTabSet& Tabs, FName Mode, TSharedPtr<FBlueprintEditor> Editor)
		{
			Seen.Add(Mode.ToString());
			Tabs.RegisterFactory(MakeShared<FChatTabFactory>(Editor));
			const TSharedRef<FUICommandList> Commands = Editor->GetToolkitCommands();
			// The toolkit's command list is shared by the modes. Without this check the three
			// calls for one editor would map the command three times, and the test expects a
			// single MapAction.
			if (!Commands->IsActionMapped(FFormatCommands::Get().FormatGraph))
			{
				// The editor owns the command list that stores this lambda, so a shared pointer
				// here would keep the editor alive through its own list. The listener itself is
				// captured raw and must outlive any chord that is run.
				TWeakPtr<FBlueprintEditor> Weak = Editor;
				Commands->MapAction(FFormatCommands::Get().FormatGraph, FExecuteAction::CreateLambda([this, Weak]()
					{
						if (TSharedPtr<FBlueprintEditor> Pinned = Weak.Pin())
						{
							Formatted.Add(Pinned->GetFocusedGraph());
						}
					}));
			}
		}
		void OnLayout(FLayoutExtender& Extender)
		{
			Seen.Add(TEXT("layout"));
			// A closed tab reserves a place beside the details panel without opening anything; the
			// tab appears when something invokes it by name.
			Extender.ExtendLayout(FBlueprintEditorTabs::DetailsID, ELayoutExtensionPosition::After, FTabManager::FTab(FTabId(TEXT("Chat")), ETabState::ClosedTab));
		}

		// Both callbacks append here, so the array shows the order of calls as well as their
		// number.
		TArray<FString> Seen;
		TArray<UEdGraph*> Formatted;
	};

	// Starts each test with an empty journal and registered commands. Counts taken from the
	// journal are totals since SetUp, not since the previous check.
	class FBlueprintEditorTest : public ::testing::Test
	{
	protected:
		void SetUp() override
		{
			InitializeObjectSystem();
			InitializeSlateApplication();
			ClearUIJournal();
			FFormatCommands::Register();
		}

		void TearDown() override
		{
			// Editors close first, while the commands, Slate and the Blueprints they use still
			// exist. The object reset comes last for the same reason.
			CloseAllBlueprintEditors();
			FFormatCommands::Unregister();
			ShutdownSlateApplication();
			ResetSlateState();
			ResetToolMenus();
			ClearUIJournal();
			ResetObjectsForTest();
		}

		UBlueprint* MakeBlueprint()
		{
			UPackage* Package = CreatePackage(TEXT("/Game/Tests/BP_Editor"));
			// With a null outer, FindObject needs the full path of the class. The new Blueprint
			// lands in the package made above, under the asset name that ends the package's path.
			return FKismetEditorUtilities::CreateBlueprint(FindObject<UClass>(nullptr, TEXT("/Script/Engine.Actor")), Package, FName(TEXT("BP_Editor")), BPTYPE_Normal,
				UBlueprint::StaticClass(), UBlueprintGeneratedClass::StaticClass());
		}
	};
}

TEST_F(FBlueprintEditorTest, OpeningAnEditorFiresLayoutThenTabsPerModeAndMapsTheCommandOnce)
{
	FBlueprintEditorModule& Module = FModuleManager::LoadModuleChecked<FBlueprintEditorModule>(TEXT("Kismet"));
	FExtension Extension;
	// AddRaw stores a bare pointer to a local object, so both handles are kept and removed before
	// the test body ends.
	const FDelegateHandle TabsHandle = Module.OnRegisterTabsForEditor().AddRaw(&Extension, &FExtension::OnTabs);
	const FDelegateHandle LayoutHandle = Module.OnRegisterLayoutExtensions().AddRaw(&Extension, &FExtension::OnLayout);

	UBlueprint* Blueprint = MakeBlueprint();
	ASSERT_NE(Blueprint, nullptr);
	const FOpenedBlueprintEditor Opened = OpenBlueprintEditor(Blueprint);
	// The layout callback fires once, before the tab callbacks, which then come in this fixed
	// order of modes.
	EXPECT_EQ(Extension.Seen, (TArray<FString>{ TEXT("layout"), TEXT("GraphName"), TEXT("DefaultsName"), TEXT("ComponentsName") }));
	EXPECT_EQ(Opened.Editor->GetBlueprintObj(), Blueprint);
	EXPECT_EQ(FindUICalls(TEXT("FUICommandList::MapAction")).Num(), 1);
	ASSERT_EQ(Opened.LayoutExtender->GetStandInExtensions().Num(), 1);
	// The extension is anchored to the tab type behind DetailsID, whose actual name is
	// "Inspector".
	EXPECT_EQ(Opened.LayoutExtender->GetStandInExtensions()[0].PredicateTabId.TabType, FName(TEXT("Inspector")));

	// The command list is real: the chord runs the mapped action with the focused graph.
	UEdGraph* Graph = FBlueprintEditorUtils::FindEventGraph(Blueprint);
	Opened.Editor->SetStandInFocusedGraph(Graph);
	EXPECT_TRUE(Opened.Editor->GetToolkitCommands()->StandInProcessChord(FInputChord(EModifierKey::Control | EModifierKey::Shift, EKeys::L)));
	EXPECT_EQ(Extension.Formatted, (TArray<UEdGraph*>{ Graph }));

	// The editor's tab manager spawns the chat tab through the factory, once.
	TSharedPtr<SDockTab> Tab = Opened.Editor->GetTabManager()->TryInvokeTab(FTabId(TEXT("Chat")));
	ASSERT_TRUE(Tab.IsValid());
	EXPECT_EQ(Utf8(Tab->GetTabLabel().ToString()), "Chat");
	// The second call must give back the same tab, and the journal below must still hold one
	// spawn.
	EXPECT_EQ(Opened.Editor->GetTabManager()->TryInvokeTab(FTabId(TEXT("Chat"))), Tab);
	EXPECT_EQ(FindUICalls(TEXT("FWorkflowTabFactory::SpawnTab")).Num(), 1);

	// A second editor gets its own mapping; removed listeners hear nothing more.
	OpenBlueprintEditor(Blueprint);
	// The total of two is one mapping for each editor: the second editor has its own command list,
	// so the guard in OnTabs lets it map again.
	EXPECT_EQ(FindUICalls(TEXT("FUICommandList::MapAction")).Num(), 2);
	Module.OnRegisterTabsForEditor().Remove(TabsHandle);
	Module.OnRegisterLayoutExtensions().Remove(LayoutHandle);
	const int32 SeenBefore = Extension.Seen.Num();
	OpenBlueprintEditor(Blueprint);
	EXPECT_EQ(Extension.Seen.Num(), SeenBefore);

	// Closing the editor closes its tabs.
	TWeakPtr<SDockTab> WeakTab = Tab;
	// The test's own reference has to go first; otherwise it would keep the tab alive and the weak
	// pointer would say nothing about the close.
	Tab.Reset();
	EXPECT_TRUE(CloseBlueprintEditor(Opened.Editor));
	// Closing an editor that is already closed reports false instead of failing.
	EXPECT_FALSE(CloseBlueprintEditor(Opened.Editor));
	EXPECT_FALSE(WeakTab.IsValid());
}

TEST_F(FBlueprintEditorTest, ToolbarEntriesFindTheBlueprintEditorThroughTheMenuContext)
{
	UBlueprint* Blueprint = MakeBlueprint();
	const FOpenedBlueprintEditor Opened = OpenBlueprintEditor(Blueprint);
	Opened.Editor->SetStandInFocusedGraph(FBlueprintEditorUtils::FindEventGraph(Blueprint));

	TArray<UEdGraph*> Formatted;
	SetToolMenusReady();
	UToolMenus::Get()->ExtendMenu("AssetEditorToolbar.CommonActions")->FindOrAddSection("Test").AddEntry(FToolMenuEntry::InitToolBarButton("Format",
		FToolUIActionChoice(FToolMenuExecuteAction::CreateLambda([&Formatted](const FToolMenuContext& Context)
			{
				// The menu may run with no context at all, and the context holds its toolkit
				// weakly, so both steps can yield null.
				UAssetEditorToolkitMenuContext* MenuContext = Context.FindContext<UAssetEditorToolkitMenuContext>();
				TSharedPtr<FAssetEditorToolkit> Toolkit = MenuContext ? MenuContext->Toolkit.Pin() : nullptr;
				// StaticCastSharedPtr checks nothing at run time. Asking the toolkit what it is
				// first keeps a plain toolkit from being treated as a Blueprint editor.
				if (Toolkit.IsValid() && Toolkit->IsBlueprintEditor())
				{
					Formatted.Add(StaticCastSharedPtr<FBlueprintEditor>(Toolkit)->GetFocusedGraph());
				}
			}))));

	// The entry runs three times: without a context, with a plain toolkit, and with the Blueprint
	// editor. Each run reports true because the action was executed, but just the last adds a
	// graph, hence the single element expected below.
	EXPECT_TRUE(ExecuteToolMenuEntry("AssetEditorToolbar.CommonActions", "Format"));
	// The toolkit is a temporary that lives until the end of this expression, long enough for the
	// action to pin it.
	EXPECT_TRUE(ExecuteToolMenuEntry("AssetEditorToolbar.CommonActions", "Format", FToolMenuContext(MakeAssetEditorMenuContext(MakeShared<FAssetEditorToolkit>()))));
	UAssetEditorToolkitMenuContext* Context = MakeAssetEditorMenuContext(Opened.Editor);
	EXPECT_EQ(Context->GetEditingObjects(), (TArray<UObject*>{ Blueprint }));
	EXPECT_TRUE(ExecuteToolMenuEntry("AssetEditorToolbar.CommonActions", "Format", FToolMenuContext(Context)));
	EXPECT_EQ(Formatted, (TArray<UEdGraph*>{ FBlueprintEditorUtils::FindEventGraph(Blueprint) }));
}

namespace
{
	/** A highlighting node widget, shaped like the plugin's: a glow box under the node body. */
	class SGlowNode : public SGraphNodeK2Default
	{
	public:
		SLATE_BEGIN_ARGS(SGlowNode) {}
		SLATE_END_ARGS()

		void Construct(const FArguments&, UK2Node* InNode, FLinearColor InTint)
		{
			Tint = InTint;
			SGraphNodeK2Default::Construct(SGraphNodeK2Default::FArguments(), InNode);
		}

	protected:
		// Draws the glow on the given layer and the node one layer above it, then returns the
		// node's top layer. The margin is 3% of the shorter side plus 4, kept within 6 to 14: a
		// 150x200 node gets 8.5, while 60x40 gives 5.2 and is raised to 6.
		int32 OnPaint(const FPaintArgs& Args, const FGeometry& AllottedGeometry, const FSlateRect& MyCullingRect, FSlateWindowElementList& OutDrawElements,
			int32 LayerId, const FWidgetStyle& InWidgetStyle, bool bParentEnabled) const override
		{
			const FVector2D Size = AllottedGeometry.GetLocalSize();
			const double Margin = FMath::Clamp(FMath::Min(Size.X, Size.Y) * 0.03 + 4.0, 6.0, 14.0);
			// The box starts at minus the margin and grows by twice the margin, so it sticks out
			// equally on all four sides: 150x200 with 8.5 becomes 167x217.
			FSlateDrawElement::MakeBox(OutDrawElements, LayerId,
				AllottedGeometry.ToPaintGeometry(FVector2D(-Margin, -Margin), FVector2D(Size.X + 2 * Margin, Size.Y + 2 * Margin)),
				FAppStyle::GetBrush("Graph.Node.DiffHighlight"), ESlateDrawEffect::None, Tint);
			// Naming SNode's version skips any painting override in the classes between. The
			// higher layer keeps the body on top of the glow.
			return SNodePanel::SNode::OnPaint(Args, AllottedGeometry, MyCullingRect, OutDrawElements, LayerId + 1, InWidgetStyle, bParentEnabled);
		}

	private:
		FLinearColor Tint;
	};

	// Logs each request and then either declines or builds a glowing widget, so a test can see
	// which factories were asked and in what order.
	class FRecordingFactory : public FGraphPanelNodeFactory
	{
	public:
		FRecordingFactory(const TCHAR* InName, TArray<FString>* InAsked, bool bInAnswers) : Name(InName), Asked(InAsked), bAnswers(bInAnswers) {}
		TSharedPtr<SGraphNode> CreateNode(UEdGraphNode* Node) const override
		{
			// Logged before the decision, so a factory that declines is recorded too.
			Asked->Add(Name);
			UK2Node* K2Node = Cast<UK2Node>(Node);
			// Returning null passes the node on to the next factory. Nodes that are not K2 nodes
			// are declined even by an answering factory, since the glow widget needs a K2 node.
			if (!bAnswers || !K2Node)
			{
				return nullptr;
			}
			return SNew(SGlowNode, K2Node, FLinearColor(0.353f, 0.11f, 0.906f, 1.0f));
		}

	private:
		FString Name;
		// Not owned; the array has to outlive the factory's registration.
		TArray<FString>* Asked;
		bool bAnswers;
	};
}

TEST_F(FBlueprintEditorTest, FactoriesAreAskedInOrderAndTheDefaultWidgetIsTheFallback)
{
	UBlueprint* Blueprint = MakeBlueprint();
	UEdGraph* Graph = FBlueprintEditorUtils::FindEventGraph(Blueprint);
	// The creator must be finalized before it is destroyed; that call completes the node's setup
	// in the graph.
	FGraphNodeCreator<UK2Node_IfThenElse> Creator(*Graph);
	UK2Node_IfThenElse* Branch = Creator.CreateNode();
	Creator.Finalize();
	// A comment node is a graph node but not a K2 node, which makes both factories decline it.
	UEdGraphNode_Comment* Comment = NewObject<UEdGraphNode_Comment>(Graph);

	TArray<FString> Asked;
	TSharedPtr<FGraphPanelNodeFactory> Silent = MakeShared<FRecordingFactory>(TEXT("silent"), &Asked, false);
	TSharedPtr<FGraphPanelNodeFactory> Glow = MakeShared<FRecordingFactory>(TEXT("glow"), &Asked, true);
	// Registration order is asking order. The silent factory goes first so that the log can prove
	// a null answer moves on to the next one.
	FEdGraphUtilities::RegisterVisualNodeFactory(Silent);
	FEdGraphUtilities::RegisterVisualNodeFactory(Glow);

	TSharedPtr<SGraphNode> Widget = CreateNodeWidget(Branch);
	ASSERT_TRUE(Widget.IsValid());
	EXPECT_EQ(Widget->GetType(), FName(TEXT("SGlowNode")));
	EXPECT_EQ(Widget->GetNodeObj(), Branch);
	EXPECT_EQ(Asked, (TArray<FString>{ TEXT("silent"), TEXT("glow") }));
	EXPECT_EQ(CreateNodeWidget(Comment)->GetType(), FName(TEXT("SGraphNodeDefault")));
	EXPECT_FALSE(CreateNodeWidget(nullptr).IsValid());

	// The registry is global and the factories point at a local array, so they are removed before
	// the test ends. That also lets the last check reach the built-in widget.
	FEdGraphUtilities::UnregisterVisualNodeFactory(Glow);
	FEdGraphUtilities::UnregisterVisualNodeFactory(Silent);
	EXPECT_EQ(CreateNodeWidget(Branch)->GetType(), FName(TEXT("SGraphNodeK2Default")));
}

TEST_F(FBlueprintEditorTest, NodeWidgetsPaintIntoTheElementListWithTheGivenGeometry)
{
	UBlueprint* Blueprint = MakeBlueprint();
	FGraphNodeCreator<UK2Node_IfThenElse> Creator(*FBlueprintEditorUtils::FindEventGraph(Blueprint));
	UK2Node_IfThenElse* Branch = Creator.CreateNode();
	Creator.Finalize();

	TSharedRef<SGlowNode> Glow = SNew(SGlowNode, Branch, FLinearColor(0.725f, 0.443f, 0.988f, 1.0f));
	FSlateWindowElementList Elements;
	// The node is 150x200, placed at (100, 50) and painted from layer 3. With a margin of 8.5 the
	// glow is drawn at (91.5, 41.5) on layer 3 and the body on layer 4, which is also the returned
	// top layer.
	const int32 TopLayer = PaintNodeWidget(*Glow, FGeometry::MakeRoot(FVector2D(150, 200), FSlateLayoutTransform(FVector2D(100, 50))), Elements, 3);
	EXPECT_EQ(TopLayer, 4);
	ASSERT_EQ(Elements.GetStandInElements().Num(), 2);
	const FSlateDrawElement& Highlight = Elements.GetStandInElements()[0];
	EXPECT_EQ(Highlight.Layer, 3u);
	EXPECT_EQ(Highlight.BrushName, FName(TEXT("Graph.Node.DiffHighlight")));
	EXPECT_EQ(Highlight.LocalOffset, FVector2D(-8.5, -8.5));
	EXPECT_EQ(Highlight.LocalSize, FVector2D(167, 217));
	EXPECT_EQ(Highlight.DrawPosition, FVector2D(91.5, 41.5));
	EXPECT_EQ(Highlight.Tint, FLinearColor(0.725f, 0.443f, 0.988f, 1.0f));
	const FSlateDrawElement& Body = Elements.GetStandInElements()[1];
	EXPECT_EQ(Body.Layer, 4u);
	EXPECT_EQ(Body.BrushName, FName(TEXT("Graph.Node.Body")));
	EXPECT_EQ(Body.LocalSize, FVector2D(150, 200));

	// The default widget paints only its body, on the layer it is given.
	FSlateWindowElementList Plain;
	PaintNodeWidget(*CreateNodeWidget(Branch), FGeometry::MakeRoot(FVector2D(60, 40), FSlateLayoutTransform()), Plain, 0);
	ASSERT_EQ(Plain.GetStandInElements().Num(), 1);
	EXPECT_EQ(Plain.GetStandInElements()[0].Layer, 0u);
}
