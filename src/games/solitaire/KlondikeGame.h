#pragma once

#include <QString>
#include <QtGlobal>

#include <array>
#include <limits>
#include <map>
#include <optional>
#include <variant>
#include <vector>

namespace plenk {

enum class CardSuit { hearts, diamonds, clubs, spades };

inline constexpr std::array<CardSuit, 4> allCardSuits
    = {CardSuit::hearts, CardSuit::diamonds, CardSuit::clubs, CardSuit::spades};

// "hearts", "diamonds", "clubs", "spades"; also the suit's identifier.
[[nodiscard]] QString rawValue(CardSuit suit);
[[nodiscard]] std::optional<CardSuit> cardSuitFromRaw(QStringView raw);
[[nodiscard]] constexpr bool isRed(CardSuit suit)
{
    return suit == CardSuit::hearts || suit == CardSuit::diamonds;
}

struct PlayingCard {
    CardSuit suit = CardSuit::hearts;
    qint64 rank = 1; // 1 ace ... 11 jack, 12 queen, 13 king

    friend bool operator==(const PlayingCard &, const PlayingCard &) = default;

    // "hearts-1": names a card in operations, drags and accessibility identifiers.
    [[nodiscard]] QString id() const;
    // "A", "2" ... "10", "J", "Q", "K".
    [[nodiscard]] QString rankLabel() const;
    // "Ace of hearts", "10 of spades".
    [[nodiscard]] QString name() const;

    // Hearts 1 to 13, then diamonds, clubs and spades.
    [[nodiscard]] static std::vector<PlayingCard> standardDeck();
};

struct TableauCard {
    PlayingCard card;
    bool isFaceUp = false;

    friend bool operator==(const TableauCard &, const TableauCard &) = default;
};

struct SolitaireDestination {
    struct Tableau {
        qint64 column = 0;
        friend bool operator==(const Tableau &, const Tableau &) = default;
    };
    struct Foundation {
        CardSuit suit = CardSuit::hearts;
        friend bool operator==(const Foundation &, const Foundation &) = default;
    };
    std::variant<Tableau, Foundation> value;

    [[nodiscard]] static SolitaireDestination tableau(qint64 column) { return {Tableau {column}}; }
    [[nodiscard]] static SolitaireDestination foundation(CardSuit suit) { return {Foundation {suit}}; }
    [[nodiscard]] const Tableau *asTableau() const { return std::get_if<Tableau>(&value); }
    [[nodiscard]] const Foundation *asFoundation() const { return std::get_if<Foundation>(&value); }

    friend bool operator==(const SolitaireDestination &, const SolitaireDestination &) = default;
};

struct SolitaireMove {
    QString cardID;
    SolitaireDestination destination;

    friend bool operator==(const SolitaireMove &, const SolitaireMove &) = default;
};

struct CardLocation {
    enum class Kind { waste, tableau, foundation };
    Kind kind = Kind::waste;
    qint64 column = 0; // tableau only
    qint64 position = 0; // tableau only, from the bottom
    CardSuit suit = CardSuit::hearts; // foundation only

    friend bool operator==(const CardLocation &, const CardLocation &) = default;
};

using FoundationPiles = std::map<CardSuit, std::vector<PlayingCard>>;

inline constexpr int klondikeColumnCount = 7;

// Draw-one Klondike as a plain value. Queries answer; apply() changes the game only when the move
// is legal. Turning the stock belongs to the session.
struct KlondikeGame {
    std::vector<PlayingCard> stock; // last is the top
    std::vector<PlayingCard> waste; // last is the top, the only playable one
    std::vector<std::vector<TableauCard>> tableau; // seven columns, element 0 at the bottom
    FoundationPiles foundations;
    qint64 moveCount = 0;

    friend bool operator==(const KlondikeGame &, const KlondikeGame &) = default;

    // An invalid deck deals the standard deck. The stock is reversed so deck position 28 is on top.
    [[nodiscard]] static KlondikeGame deal(const std::vector<PlayingCard> &deck);
    // 52 cards, ranks 1 to 13, all distinct.
    [[nodiscard]] static bool isValidDeck(const std::vector<PlayingCard> &cards);

    [[nodiscard]] std::optional<CardLocation> locate(QStringView cardID) const;
    [[nodiscard]] std::optional<std::vector<PlayingCard>> movableCards(const CardLocation &location) const;
    [[nodiscard]] bool canMove(QStringView cardID, const SolitaireDestination &destination) const;
    bool apply(QStringView cardID, const SolitaireDestination &destination);
    // Foundations by suit, then columns in order.
    [[nodiscard]] std::vector<SolitaireDestination> legalDestinations(QStringView cardID) const;
    [[nodiscard]] std::vector<SolitaireMove> legalMoves() const;
    [[nodiscard]] bool isWon() const;
    // The consistency check of a game read from storage.
    [[nodiscard]] bool isValid() const;
};

// Adds one without passing the largest 64-bit value.
[[nodiscard]] constexpr qint64 saturatingIncrement(qint64 count)
{
    return count == std::numeric_limits<qint64>::max() ? count : count + 1;
}

} // namespace plenk
