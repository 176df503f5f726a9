// Compiling: generated classes and defaults, each error kind on a fixture, warnings, determinism and the seams.
#include "BlueprintTestSupport.h"
#include "BrokenGraphFixtures.h"

#include "EdGraphSchema_K2.h"
#include "EdGraphUtilities.h"
#include "Engine/BlueprintGeneratedClass.h"
#include "K2Node_CallFunction.h"
#include "K2Node_IfThenElse.h"
#include "K2Node_VariableGet.h"
#include "Kismet2/BlueprintEditorUtils.h"
#include "Kismet2/CompilerResultsLog.h"
#include "Kismet2/KismetEditorUtilities.h"
#include "StandIn/BlueprintCompilerSeams.h"
#include "StandIn/BlueprintFixtures.h"
#include "UObject/UnrealType.h"

using namespace UE::StandIn;
using namespace UE::StandIn::Test;

namespace
{
	using K2 = UEdGraphSchema_K2;

	// Shared steps of the compile tests: a test makes a Blueprint, puts nodes into its event graph
	// with Place or PlaceCall, runs Compile and then searches the returned texts with HasMessage.
	// Compile flattens the engine's log into plain strings, so the tests compare wording, severity
	// and order without touching message tokens.
	class FCompileTest : public FBlueprintTest
	{
	protected:
		// Owns copies of the texts, so it outlives the log that is local to Compile and two
		// results can be held side by side, as the determinism check does.
		struct FResult
		{
			// Texts without the severity prefix that All carries, in the order they were logged.
			TArray<std::string> Errors;
			TArray<std::string> Warnings;
			// Every message of any severity, prefixed with it, as in "Info: Compiled BP_Door: 0
			// error(s), 0 warning(s)". Info messages appear only here.
			TArray<std::string> All;
			EBlueprintStatus Status = BS_Unknown;
		};

		// Compiles with a log of its own and sorts the messages by severity. It may be called
		// repeatedly on one Blueprint, but each call can replace the generated class, so class,
		// property and default-object pointers must be fetched again afterwards.
		FResult Compile(UBlueprint* Blueprint)
		{
			FCompilerResultsLog Log;
			FKismetEditorUtilities::CompileBlueprint(Blueprint, EBlueprintCompileOptions::None, &Log);
			FResult Result;
			for (const TSharedRef<FTokenizedMessage>& Message : Log.Messages)
			{
				const std::string Text = Utf8(Message->ToText().ToString());
				Result.All.Add(std::string(Utf8(FString(FTokenizedMessage::GetSeverityText(Message->GetSeverity()).ToString()))) + ": " + Text);
				if (Message->GetSeverity() == EMessageSeverity::Error) { Result.Errors.Add(Text); }
				if (Message->GetSeverity() == EMessageSeverity::Warning) { Result.Warnings.Add(Text); }
			}
			// The log keeps its counters apart from its message list. Comparing them here, in each
			// compile a test runs, catches a message that was listed but not counted, or the
			// reverse.
			EXPECT_EQ(Log.NumErrors, Result.Errors.Num());
			EXPECT_EQ(Log.NumWarnings, Result.Warnings.Num());
			// Read after the compile, which is what sets it.
			Result.Status = Blueprint->Status;
			return Result;
		}

		// Creates a node and returns it with its pins in place. Setup has to run between
		// CreateNode and Finalize, because Finalize allocates the pins from whatever function or
		// variable the node refers to by then; a reference set later would leave the node without
		// the pins that callers look up by name.
		template <typename NodeType, typename SetupType>
		NodeType* Place(UEdGraph* Graph, SetupType&& Setup)
		{
			FGraphNodeCreator<NodeType> Creator(*Graph);
			NodeType* Node = Creator.CreateNode();
			Setup(Node);
			Creator.Finalize();
			return Node;
		}

		// For functions that exist: the class found by path is used directly to look up the
		// function, so both names must resolve. A call of a missing function has to be built
		// through Place with a hand-written reference.
		UK2Node_CallFunction* PlaceCall(UEdGraph* Graph, const TCHAR* ClassPath, const TCHAR* Function)
		{
			return Place<UK2Node_CallFunction>(Graph, [&](UK2Node_CallFunction* Node) { Node->SetFromFunction(FindClass(ClassPath)->FindFunctionByName(FName(Function))); });
		}

		// True if a single message contains the whole part, compared case-sensitively; text spread
		// over two messages does not match, and an empty list gives false.
		static bool HasMessage(const TArray<std::string>& Messages, const std::string& Part)
		{
			for (const std::string& Message : Messages)
			{
				if (Message.find(Part) != std::string::npos) { return true; }
			}
			return false;
		}
	};
}

// Follows one Blueprint through two compiles: first the messages, class and defaults, then what a
// recompile keeps and what it replaces.
TEST_F(FCompileTest, CleanFixtureCompilesAndItsClassCarriesTheVariables)
{
	UBlueprint* Blueprint = BuildActorBlueprintFixture(TEXT("/Game/Tests/BP_Door"));
	ASSERT_NE(Blueprint, nullptr);
	const FResult Result = Compile(Blueprint);
	EXPECT_TRUE(Result.Errors.IsEmpty()) << (Result.Errors.IsEmpty() ? "" : Result.Errors[0]);
	EXPECT_TRUE(Result.Warnings.IsEmpty()) << (Result.Warnings.IsEmpty() ? "" : Result.Warnings[0]);
	EXPECT_EQ(Result.Status, BS_UpToDate);
	// Must stop the test on failure, since the next line indexes the first message. The single
	// entry is an info summary, which is why Errors and Warnings are empty while All is not.
	ASSERT_EQ(Result.All.Num(), 1);
	EXPECT_EQ(Result.All[0], "Info: Compiled BP_Door: 0 error(s), 0 warning(s)");

	UClass* Generated = Blueprint->GeneratedClass.Get();
	ASSERT_NE(Generated, nullptr);
	// The class takes the asset's name with "_C" appended and lives in the same package.
	EXPECT_EQ(Utf8(Generated->GetPathName()), "/Game/Tests/BP_Door.BP_Door_C");
	EXPECT_TRUE(Generated->IsChildOf(FindClass(TEXT("/Script/Engine.Actor"))));
	EXPECT_EQ(UBlueprint::GetBlueprintFromClass(Generated), Blueprint);
	EXPECT_NE(Generated->FindFunctionByName(FName(TEXT("ToggleDoor"))), nullptr);

	// CastField returns null for a property of another kind, so this also pins down that the
	// variable is stored as a double.
	FDoubleProperty* Speed = CastField<FDoubleProperty>(Generated->FindPropertyByName(FName(TEXT("OpenSpeed"))));
	ASSERT_NE(Speed, nullptr);
	// Visible to graphs and editable on the class defaults, but not on placed instances.
	EXPECT_TRUE(Speed->HasAllPropertyFlags(CPF_Edit | CPF_BlueprintVisible | CPF_DisableEditOnInstance));
	UObject* Defaults = Generated->GetDefaultObject();
	EXPECT_DOUBLE_EQ(Speed->GetPropertyValue_InContainer(Defaults), 2.5);
	ASSERT_NE(CastField<FBoolProperty>(Generated->FindPropertyByName(FName(TEXT("bIsOpen")))), nullptr);
	ASSERT_NE(CastField<FObjectProperty>(Generated->FindPropertyByName(FName(TEXT("Target")))), nullptr);

	// A value set on the class defaults survives the next compile; the class object is a new one.
	Speed->SetPropertyValue_InContainer(Defaults, 7.0);
	Compile(Blueprint);
	UClass* Recompiled = Blueprint->GeneratedClass.Get();
	// Generated, Speed and Defaults belong to the replaced class from here on, so the property is
	// looked up again on the new one. The new class still answers to the old path, as the next
	// check shows.
	EXPECT_NE(Recompiled, Generated);
	EXPECT_EQ(Utf8(Recompiled->GetPathName()), "/Game/Tests/BP_Door.BP_Door_C");
	FDoubleProperty* NewSpeed = CastField<FDoubleProperty>(Recompiled->FindPropertyByName(FName(TEXT("OpenSpeed"))));
	// Reads 7.0 and not the fixture's 2.5, so the edited default was carried over from the old
	// default object and not rebuilt from the variable's initial value.
	EXPECT_DOUBLE_EQ(NewSpeed->GetPropertyValue_InContainer(Recompiled->GetDefaultObject()), 7.0);
}

// Puts seven separate faults into one graph, so the compiler has to go on after the first error
// and report each of them once.
TEST_F(FCompileTest, EachErrorKindOnAFixture)
{
	UBlueprint* Blueprint = BuildActorBlueprintFixture(TEXT("/Game/Tests/BP_Broken"));
	UEdGraph* Graph = EventGraph(Blueprint);

	// A call of a function that does not exist.
	Place<UK2Node_CallFunction>(Graph, [](UK2Node_CallFunction* Node) {
		// Written as a bare name and class, because there is no function object to hand to
		// SetFromFunction.
		Node->FunctionReference.SetExternalMember(FName(TEXT("NoSuchFunction")), FindObject<UClass>(nullptr, TEXT("/Script/Engine.KismetSystemLibrary")));
	});
	// A variable that does not exist.
	Place<UK2Node_VariableGet>(Graph, [](UK2Node_VariableGet* Node) { Node->VariableReference.SetSelfMember(FName(TEXT("Missing"))); });
	// A required input left unlinked (the array of Array_Add).
	PlaceCall(Graph, TEXT("/Script/Engine.KismetArrayLibrary"), TEXT("Array_Add"));
	// A link between incompatible types, made past the schema.
	UK2Node_IfThenElse* Branch = Place<UK2Node_IfThenElse>(Graph, [](UK2Node_IfThenElse*) {});
	// A sound call in itself; it carries the double link, the null entry and the one-sided link
	// added below.
	UK2Node_CallFunction* Print = PlaceCall(Graph, TEXT("/Script/Engine.KismetSystemLibrary"), TEXT("PrintString"));
	UK2Node_VariableGet* Speed = Place<UK2Node_VariableGet>(Graph, [](UK2Node_VariableGet* Node) { Node->VariableReference.SetSelfMember(FName(TEXT("OpenSpeed"))); });
	// MakeLinkTo records the link on both pins without asking the schema, so the only thing wrong
	// here is a number feeding a bool.
	Speed->FindPin(TEXT("OpenSpeed"))->MakeLinkTo(Branch->GetConditionPin());
	// Two links on a single-link input.
	UK2Node_VariableGet* OpenA = Place<UK2Node_VariableGet>(Graph, [](UK2Node_VariableGet* Node) { Node->VariableReference.SetSelfMember(FName(TEXT("bIsOpen"))); });
	UK2Node_VariableGet* OpenB = Place<UK2Node_VariableGet>(Graph, [](UK2Node_VariableGet* Node) { Node->VariableReference.SetSelfMember(FName(TEXT("bIsOpen"))); });
	OpenA->FindPin(TEXT("bIsOpen"))->MakeLinkTo(Print->FindPin(TEXT("bPrintToLog")));
	// Both getters are bools and match the pin, so the type is fine and only the count is wrong:
	// an input takes one link and this one now has 2.
	OpenB->FindPin(TEXT("bIsOpen"))->MakeLinkTo(Print->FindPin(TEXT("bPrintToLog")));
	// A stale entry and a one-sided one, as an import can leave them.
	Print->FindPin(K2::PN_Then)->LinkedTo.Add(nullptr);
	// Adding to the array directly touches one side only: Print lists Branch's pin, but Branch
	// does not list Print's. MakeLinkTo could not produce this state.
	Print->GetExecPin()->LinkedTo.Add(Branch->GetThenPin());

	const FResult Result = Compile(Blueprint);
	EXPECT_EQ(Result.Status, BS_Error);
	// Joined into one string so that a failed check prints the full list and not just the text it
	// missed.
	std::string AllErrors;
	for (const std::string& Error : Result.Errors) { AllErrors += Error + "\n"; }
	EXPECT_TRUE(HasMessage(Result.Errors, "Could not find a function named \"NoSuchFunction\""));
	EXPECT_TRUE(HasMessage(Result.Errors, "Variable \"Missing\""));
	// Messages use display names, so the parameter reads "Target Array" and the function "Add" and
	// not Array_Add.
	EXPECT_TRUE(HasMessage(Result.Errors, "Required input Target Array of Add is not connected")) << AllErrors;
	EXPECT_TRUE(HasMessage(Result.Errors, "Cannot link Open Speed of OpenSpeed to Condition of Branch"));
	EXPECT_TRUE(HasMessage(Result.Errors, "Print To Log of Print String accepts one link but has 2"));
	EXPECT_TRUE(HasMessage(Result.Errors, "is linked to a missing pin"));
	EXPECT_TRUE(HasMessage(Result.Errors, "which does not link back"));
	// The unused pure getter of the missing variable is not a call; the unlinked getter of OpenSpeed is linked.
	EXPECT_EQ(Result.Errors.Num(), 7) << AllErrors;

	// Deterministic: a second compile gives the same messages in the same order.
	const FResult Again = Compile(Blueprint);
	// Compares severity, text and order at once. Because the same Blueprint is compiled twice, it
	// would also show a first compile that altered the graph.
	EXPECT_EQ(Again.All, Result.All);
}

// One Blueprint is compiled twice with the same graph: first for a genuine warning, then with a
// prepared result that replaces the outcome.
TEST_F(FCompileTest, WarningsAndForcedResults)
{
	UBlueprint* Blueprint = BuildActorBlueprintFixture(TEXT("/Game/Tests/BP_Warn"));
	UEdGraph* Graph = EventGraph(Blueprint);
	// A pure call whose outputs nobody reads.
	PlaceCall(Graph, TEXT("/Script/Engine.KismetMathLibrary"), TEXT("Multiply_DoubleDouble"));
	const FResult Result = Compile(Blueprint);
	EXPECT_TRUE(Result.Errors.IsEmpty());
	// Exactly one, so the rest of the fixture must compile without warnings of its own.
	ASSERT_EQ(Result.Warnings.Num(), 1);
	EXPECT_TRUE(HasMessage(Result.Warnings, "The outputs of pure"));
	// A separate status from BS_UpToDate, so callers can tell a compile with warnings from one
	// without.
	EXPECT_EQ(Result.Status, BS_UpToDateWithWarnings);

	FForcedCompileResult Forced;
	Forced.Messages.Add({ EMessageSeverity::Error, TEXT("Injected failure") });
	Forced.Status = BS_Error;
	// Registered under the Blueprint's name, and only after the first compile, which therefore ran
	// for real.
	SetForcedCompileResult(Blueprint->GetFName(), Forced);
	const FResult ForcedResult = Compile(Blueprint);
	// The graph has not changed since it merely warned, so the error status can only come from the
	// forced result.
	EXPECT_EQ(ForcedResult.Status, BS_Error);
	EXPECT_TRUE(HasMessage(ForcedResult.Errors, "Injected failure"));
}

// Takes one Blueprint through graph and variable edits, checking what is visible at once, what
// waits for a compile and which names are refused.
TEST_F(FCompileTest, FunctionGraphWithoutEntryAndStructuralEdits)
{
	UBlueprint* Blueprint = MakeActorBlueprint(TEXT("BP_Edits"));
	// Only creates the graph. Appending it to FunctionGraphs by hand, without AddFunctionGraph, is
	// what leaves it without an entry node.
	UEdGraph* Orphan = FBlueprintEditorUtils::CreateNewGraph(Blueprint, FName(TEXT("NoEntry")), UEdGraph::StaticClass(), K2::StaticClass());
	ASSERT_NE(Orphan, nullptr);
	Blueprint->FunctionGraphs.Add(Orphan);
	EXPECT_EQ(FBlueprintEditorUtils::CreateNewGraph(Blueprint, FName(TEXT("NoEntry")), UEdGraph::StaticClass(), K2::StaticClass()), nullptr) << "the name of a graph in use";
	EXPECT_TRUE(HasMessage(Compile(Blueprint).Errors, "Function graph NoEntry has no entry node"));
	// The faulty graph has to go before the later compile, which expects BS_UpToDate.
	FBlueprintEditorUtils::RemoveGraph(Blueprint, Orphan);

	FEdGraphPinType IntType;
	IntType.PinCategory = K2::PC_Int;
	EXPECT_TRUE(FBlueprintEditorUtils::AddMemberVariable(Blueprint, FName(TEXT("Count")), IntType, TEXT("3")));
	// Names compare without case, so "count" collides with the "Count" added just before.
	EXPECT_FALSE(FBlueprintEditorUtils::AddMemberVariable(Blueprint, FName(TEXT("count")), IntType)); // any case
	EXPECT_FALSE(FBlueprintEditorUtils::AddMemberVariable(Blueprint, FName(TEXT("EventGraph")), IntType)); // a graph's name
	// The successful add marks the Blueprint as changed since its last compile.
	EXPECT_EQ(Blueprint->Status, BS_Dirty);
	// The skeleton class follows structural edits before any compile.
	ASSERT_NE(Blueprint->SkeletonGeneratedClass.Get(), nullptr);
	EXPECT_NE(Blueprint->SkeletonGeneratedClass->FindPropertyByName(FName(TEXT("Count"))), nullptr);
	const FResult Result = Compile(Blueprint);
	EXPECT_EQ(Result.Status, BS_UpToDate);
	FIntProperty* Count = CastField<FIntProperty>(Blueprint->GeneratedClass->FindPropertyByName(FName(TEXT("Count"))));
	ASSERT_NE(Count, nullptr);
	// The default was given as the text "3" and arrives on the class default object as the integer
	// 3.
	EXPECT_EQ(Count->GetPropertyValue_InContainer(Blueprint->GeneratedClass->GetDefaultObject()), 3);
	FBlueprintEditorUtils::RemoveMemberVariable(Blueprint, FName(TEXT("Count")));
	FBlueprintEditorUtils::RemoveMemberVariable(Blueprint, FName(TEXT("Count"))); // missing: nothing happens
	Compile(Blueprint);
	// The class is fetched through the Blueprint again, as the compile may have put a new one in
	// place of the one that had Count.
	EXPECT_EQ(Blueprint->GeneratedClass->FindPropertyByName(FName(TEXT("Count"))), nullptr);
}

// Code that still holds the old class can tell from its flags that it is out of date.
TEST_F(FCompileTest, AClassAnotherCompileReplacedIsMarkedAsReplaced)
{
	UBlueprint* Blueprint = MakeActorBlueprint(TEXT("BP_Replaced"));
	// Taken before the compile, because afterwards the Blueprint leads only to the new class.
	UClass* First = Blueprint->GeneratedClass;
	Compile(Blueprint);
	ASSERT_NE(Blueprint->GeneratedClass.Get(), First);
	EXPECT_TRUE(First->HasAnyClassFlags(CLASS_NewerVersionExists)) << TCHAR_TO_UTF8(*First->GetName());
	EXPECT_FALSE(Blueprint->GeneratedClass->HasAnyClassFlags(CLASS_NewerVersionExists));
}

// Checks the skeleton in two phases: outside a compile, an edit rebuilds it at once in the same
// object; while bBeingCompiled is set, edits reach only the Blueprint and the skeleton catches up
// at the next compile.
TEST_F(FCompileTest, SkeletonIsRebuiltInPlaceAndNotWhileBeingCompiled)
{
	UBlueprint* Blueprint = MakeActorBlueprint(TEXT("BP_Skeleton"));
	UClass* Skeleton = Blueprint->SkeletonGeneratedClass.Get();
	ASSERT_NE(Skeleton, nullptr);
	FEdGraphPinType FloatType;
	FloatType.PinCategory = K2::PC_Real;
	FloatType.PinSubCategory = K2::PC_Float;

	// The same class object throughout: pins and properties typed by it stay valid.
	EXPECT_TRUE(FBlueprintEditorUtils::AddMemberVariable(Blueprint, FName(TEXT("Speed")), FloatType));
	EXPECT_EQ(Blueprint->SkeletonGeneratedClass.Get(), Skeleton);
	EXPECT_NE(Skeleton->FindPropertyByName(FName(TEXT("Speed"))), nullptr);
	// The rebuild must leave a default object that belongs to this very class.
	EXPECT_EQ(Skeleton->GetDefaultObject()->GetClass(), Skeleton);
	// Flags as a class made afresh has them (the generated class is made anew by each compile).
	EXPECT_EQ(Skeleton->ClassFlags, Blueprint->GeneratedClass->ClassFlags);
	EXPECT_EQ(Skeleton->ClassCastFlags, Blueprint->GeneratedClass->ClassCastFlags);

	// While the Blueprint is being compiled (a batch of changes), structural changes leave the skeleton as it is.
	const int32 Rebuilds = UE::StandIn::GetSkeletonRebuildCount();
	// Set by hand to imitate a running batch; it has to be cleared again before the real compile
	// below.
	Blueprint->bBeingCompiled = true;
	EXPECT_TRUE(FBlueprintEditorUtils::AddMemberVariable(Blueprint, FName(TEXT("Height")), FloatType));
	FBlueprintEditorUtils::RemoveMemberVariable(Blueprint, FName(TEXT("Speed")));
	// Height is not on the skeleton yet, so the refusal shows that names are checked against the
	// Blueprint's own members and not against the skeleton.
	EXPECT_FALSE(FBlueprintEditorUtils::AddMemberVariable(Blueprint, FName(TEXT("height")), FloatType)) << "the name is taken at once";
	EXPECT_EQ(UE::StandIn::GetSkeletonRebuildCount(), Rebuilds);
	// Speed is already removed from the Blueprint, yet the untouched skeleton still has it.
	EXPECT_NE(Skeleton->FindPropertyByName(FName(TEXT("Speed"))), nullptr);
	Blueprint->bBeingCompiled = false;
	EXPECT_EQ(Compile(Blueprint).Status, BS_UpToDate);
	EXPECT_FALSE(Blueprint->bBeingCompiled);
	EXPECT_EQ(Blueprint->SkeletonGeneratedClass.Get(), Skeleton);
	// Both classes must show the held-back edits: Speed gone and Height present. The generated
	// class is read after the compile, so this is the current one.
	for (UClass* Class : { Skeleton, Blueprint->GeneratedClass.Get() })
	{
		EXPECT_EQ(Class->FindPropertyByName(FName(TEXT("Speed"))), nullptr) << TCHAR_TO_UTF8(*Class->GetName());
		EXPECT_NE(Class->FindPropertyByName(FName(TEXT("Height"))), nullptr) << TCHAR_TO_UTF8(*Class->GetName());
	}
}

namespace
{
	/** The members a broken-graph row names ("variable:<Name>:<type>" or "function:<Name>", ';' between them). */
	void AddRowMembers(UBlueprint* Blueprint, const FString& Members)
	{
		// "variable:Speed:float;function:Open" gives two entries, which split into variable,
		// Speed, float and function, Open. Empty pieces are dropped, so a row without members adds
		// nothing.
		TArray<FString> Entries;
		Members.ParseIntoArray(Entries, TEXT(";"));
		for (const FString& Entry : Entries)
		{
			TArray<FString> Parts;
			Entry.ParseIntoArray(Parts, TEXT(":"));
			// A fatal check returns from this helper only, not from the test that called it, and
			// needs the helper to return void.
			ASSERT_GE(Parts.Num(), 2) << Utf8(Entry);
			if (Parts[0] == TEXT("variable"))
			{
				FEdGraphPinType Type;
				// The type part is not read: a float is the only type the rows ask for. A row
				// naming another type needs a mapping here first.
				Type.PinCategory = UEdGraphSchema_K2::PC_Real;
				Type.PinSubCategory = UEdGraphSchema_K2::PC_Float;
				ASSERT_TRUE(FBlueprintEditorUtils::AddMemberVariable(Blueprint, FName(*Parts[1]), Type));
			}
			else
			{
				// Any kind other than "variable" ends up here and is treated as a function name.
				UEdGraph* Graph = FBlueprintEditorUtils::CreateNewGraph(Blueprint, FName(*Parts[1]), UEdGraph::StaticClass(), UEdGraphSchema_K2::StaticClass());
				ASSERT_NE(Graph, nullptr);
				// Registers the graph as a user-made function. The null means no existing
				// signature to copy.
				FBlueprintEditorUtils::AddFunctionGraph(Blueprint, Graph, true, nullptr);
			}
		}
	}
}

// Each row of the broken-graph table, written into a fresh Actor Blueprint: the compile reports what the engine
// reports, with its severity, and the status follows (an error is never "up to date").
TEST_F(FCompileTest, BrokenGraphTable)
{
	// Numbers the Blueprints BP_Broken0, BP_Broken1 and so on, as all rows run in one test and
	// their names must not clash.
	int32 Index = 0;
	for (const BrokenGraphs::FRow& Row : BrokenGraphs::Rows)
	{
		SCOPED_TRACE(Row.Name);
		UBlueprint* Blueprint = MakeActorBlueprint(*FString::Printf(TEXT("BP_Broken%d"), Index++));
		// Before the import, so that the row's events meet members that already exist.
		AddRowMembers(Blueprint, UTF8_TO_TCHAR(Row.Members));
		TSet<UEdGraphNode*> Imported;
		FEdGraphUtilities::ImportNodesFromText(EventGraph(Blueprint), UTF8_TO_TCHAR(Row.Text), Imported);
		// Without this, a text that yields no nodes would leave an empty graph, and the clean row
		// would pass without testing anything. Being fatal, it also ends the loop, so later rows
		// do not run.
		ASSERT_GT(Imported.Num(), 0);
		const FResult Result = Compile(Blueprint);
		std::string All;
		for (const std::string& Line : Result.All) { All += Line + "\n"; }
		// Copied into a std::string so that == compares the text and not two pointers.
		const std::string Severity = Row.Severity;
		if (Severity == "error")
		{
			// An error row may log warnings as well; only the status and the expected error are
			// checked.
			EXPECT_EQ(Result.Status, BS_Error) << All;
			EXPECT_TRUE(HasMessage(Result.Errors, Row.MessagePart)) << All;
		}
		else if (Severity == "warning")
		{
			// A warning row must have no errors, since one would change the status the compile
			// tool answers.
			EXPECT_EQ(Result.Status, BS_UpToDateWithWarnings) << All;
			EXPECT_TRUE(Result.Errors.IsEmpty()) << All;
			EXPECT_TRUE(HasMessage(Result.Warnings, Row.MessagePart)) << All;
		}
		else
		{
			EXPECT_EQ(Result.Status, BS_UpToDate) << All;
			EXPECT_TRUE(Result.Errors.IsEmpty() && Result.Warnings.IsEmpty()) << All;
		}
	}
}

// Members compare as names do (without case): a custom event added under another member's name, whatever its case,
// fails the compile; events the parent implements by name stay apart from custom events.
TEST_F(FCompileTest, MemberNamesAreOneTable)
{
	// Four events in one graph: SPEED meets a variable, open a function and K2_DestroyActor a
	// function inherited from Actor, while Fine is the control that must pass.
	UBlueprint* Blueprint = MakeActorBlueprint(TEXT("BP_Names"));
	AddRowMembers(Blueprint, TEXT("variable:Speed:float;function:Open"));
	TSet<UEdGraphNode*> Imported;
	FEdGraphUtilities::ImportNodesFromText(EventGraph(Blueprint), TEXT(
		"Begin Object Class=/Script/BlueprintGraph.K2Node_CustomEvent Name=\"A\"\n   CustomFunctionName=\"SPEED\"\nEnd Object\n"
		"Begin Object Class=/Script/BlueprintGraph.K2Node_CustomEvent Name=\"B\"\n   CustomFunctionName=\"open\"\nEnd Object\n"
		"Begin Object Class=/Script/BlueprintGraph.K2Node_CustomEvent Name=\"C\"\n   CustomFunctionName=\"K2_DestroyActor\"\nEnd Object\n"
		"Begin Object Class=/Script/BlueprintGraph.K2Node_CustomEvent Name=\"D\"\n   CustomFunctionName=\"Fine\"\nEnd Object\n"), Imported);
	// Each of the four has to be imported, or the error count below would mean nothing.
	ASSERT_EQ(Imported.Num(), 4);
	const FResult Result = Compile(Blueprint);
	std::string All;
	for (const std::string& Line : Result.All) { All += Line + "\n"; }
	// Exactly one error per clash and none for Fine.
	EXPECT_EQ(Result.Errors.Num(), 3) << All;
	// The message quotes the name as the event spells it, SPEED, and not as the variable does.
	EXPECT_TRUE(HasMessage(Result.Errors, "The name SPEED of SPEED")) << All;
	EXPECT_TRUE(HasMessage(Result.Errors, "The name open of open")) << All;
	EXPECT_TRUE(HasMessage(Result.Errors, "already used by the function K2_DestroyActor of Actor")) << All;
	EXPECT_FALSE(HasMessage(Result.Errors, "Fine")) << All;
}
