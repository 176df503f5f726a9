// Shared lookups of every tool family: Blueprints by path or short name, graphs by name or graph address, the
// table of nested graphs with their addresses, and the pin-type text vocabulary. Plus the auto-save that every
// write tool runs at the end of its work.
//
// Graph addresses: a graph name ("EventGraph"), a path of graph names from a top-level graph
// ("AnimGraph/Locomotion/Idle"), or a transition endpoint "From->To", optionally numbered "#2" and/or suffixed
// "@blend" (the custom blend graph instead of the rule graph). Names compare normalised: blanks become "_", then
// other surrounding whitespace is trimmed, then case is ignored.
//
// The lookups keep no state, log nothing and word no errors: a failure is null, and only ambiguity fills the
// caller's candidate list (appended to, never cleared). Game thread only.
#pragma once

#include "CoreMinimal.h"
#include "EdGraph/EdGraphPin.h"

class FJsonObject;
class FJsonValue;

class UAnimStateEntryNode;
class UBlueprint;
class UEdGraph;
class UEdGraphPin;
class UObject;
class UPackage;

namespace OrvaneAIUtils
{
	/** The texts as JSON string values, in order (for the string arrays of tool answers and saved files). */
	TArray<TSharedPtr<FJsonValue>> StringValues(const TArray<FString>& Texts);
	/** A string field as text; empty when missing. */
	FString ReadString(const FJsonObject& Object, const TCHAR* Field);
	/** True only for a JSON boolean true. */
	bool ReadTrue(const FJsonObject& Object, const TCHAR* Field);
	/** A Blueprint by object path (also its generated class's "_C" path), else by a short name that exactly one Blueprint asset bears. */
	UBlueprint* FindBlueprint(const FString& PathOrName);

	/** A graph of the Blueprint by name or graph address; empty text is the default graph. Candidates (may be null) receive addresses on ambiguity. */
	UEdGraph* FindGraph(UBlueprint* Blueprint, const FString& NameOrAddress, TArray<FString>* OutCandidates = nullptr);

	/** The animation graph of an Animation Blueprint ("AnimGraph", else its first animation graph), or null. */
	UEdGraph* FindAnimGraph(UBlueprint* Blueprint);

	/** Adds the graph and every graph below it to the table, each once, under its first address (Prefix + "/" + name). */
	void CollectGraphsRecursive(UEdGraph* Graph, const FString& Prefix, TMap<UEdGraph*, FString>& OutGraphPaths);

	/** The output pin of a state machine's entry node (its only pin, linked to the entry state), or null. */
	UEdGraphPin* GetStateEntryOutputPin(const UAnimStateEntryNode* EntryNode);

	/** Parses pin-type text ("int", "object:Actor", "array<string>", "map<name, int>" ...); a failure has an empty PinCategory and sets OutError when given. */
	FEdGraphPinType ParsePinTypeString(const FString& TypeText, FString* OutError = nullptr);

	/** Whether two graph or state names name the same thing in an address (blanks as "_", ends trimmed, case ignored). */
	bool IsSameGraphName(const FString& A, const FString& B);

	/**
	 * Saves the project's never-saved packages that Package refers to, each before those that refer to it, so that
	 * its file never names a package without one. Failures are kept for the answer as the auto-save's are.
	 */
	void SaveNeverSavedReferences(UPackage* Package);

	/** Names of the packages whose auto-save failed since the last call, for the answer to report; empty off the game thread. */
	TArray<FString> TakeFailedAutoSaves();
}

/** Saves the Blueprint's package when it has unsaved changes (see AutoSaveAsset). */
void AutoSaveBlueprint(UBlueprint* Blueprint);

/**
 * Saves the asset's package when it has unsaved changes, its name is a valid long package name outside "/Temp/",
 * and ORVANEAI_EVAL_ALLOW (read once per process) is neither "1" nor "true". A failed save is logged and kept for
 * the tool's answer, which carries it as a warning (OrvaneAIUtils::TakeFailedAutoSaves).
 */
void AutoSaveAsset(UObject* Asset);
