/*
 * Holds the rules of draw-one Klondike: dealing, finding a card, judging a move, making it, and
 * checking a stored game. A move starts from a card id, which locate turns into a place and
 * movableCards into the cards that would travel; canMove then tests them against the destination.
 * apply and legalDestinations both rely on canMove, so what is offered and what is accepted cannot
 * differ. Piles keep their top card last, and a column's face-up cards form one descending run of
 * alternating colours, which isValid checks.
 */
#include "games/solitaire/KlondikeGame.h"

#include <algorithm>
#include <set>

using namespace Qt::StringLiterals;

namespace plenk {

QString rawValue(CardSuit suit)
{
    switch (suit) {
    case CardSuit::hearts:
        return u"hearts"_s;
    case CardSuit::diamonds:
        return u"diamonds"_s;
    case CardSuit::clubs:
        return u"clubs"_s;
    case CardSuit::spades:
        return u"spades"_s;
    }
    // Reached only by a value outside the enum, which gives a null string.
    return {};
}

// Compares with rawValue instead of keeping a second list of names, so the two directions stay in
// step. The match is exact and case-sensitive.
std::optional<CardSuit> cardSuitFromRaw(QStringView raw)
{
    for (CardSuit suit : allCardSuits) {
        if (raw == rawValue(suit))
            return suit;
    }
    return std::nullopt;
}

QString PlayingCard::id() const
{
    return rawValue(suit) + u'-' + QString::number(rank);
}

QString PlayingCard::rankLabel() const
{
    switch (rank) {
    case 1:
        return u"A"_s;
    case 11:
        return u"J"_s;
    case 12:
        return u"Q"_s;
    case 13:
        return u"K"_s;
    default:
        return QString::number(rank);
    }
}

QString PlayingCard::name() const
{
    QString word;
    switch (rank) {
    case 1:
        word = u"Ace"_s;
        break;
    case 11:
        word = u"Jack"_s;
        break;
    case 12:
        word = u"Queen"_s;
        break;
    case 13:
        word = u"King"_s;
        break;
    default:
        word = QString::number(rank);
    }
    return word + u" of "_s + rawValue(suit);
}

std::vector<PlayingCard> PlayingCard::standardDeck()
{
    std::vector<PlayingCard> deck;
    deck.reserve(52);
    for (CardSuit suit : allCardSuits) {
        for (qint64 rank = 1; rank <= 13; ++rank)
            deck.push_back({suit, rank});
    }
    return deck;
}

bool KlondikeGame::isValidDeck(const std::vector<PlayingCard> &cards)
{
    if (cards.size() != 52)
        return false;
    if (!std::ranges::all_of(cards, [](const PlayingCard &card) { return card.rank >= 1 && card.rank <= 13; }))
        return false;
    std::set<std::pair<int, qint64>> seen;
    for (const PlayingCard &card : cards)
        seen.insert({int(card.suit), card.rank});
    // With four suits and thirteen ranks there are just 52 possible pairs, so 52 distinct ones are
    // a full deck with no duplicate and no gap.
    return seen.size() == 52;
}

KlondikeGame KlondikeGame::deal(const std::vector<PlayingCard> &deck)
{
    const std::vector<PlayingCard> cards = isValidDeck(deck) ? deck : PlayingCard::standardDeck();
    KlondikeGame game;
    game.tableau.resize(klondikeColumnCount);
    size_t next = 0;
    // Deals in rows, each starting one column further right, so column 0 gets 1 card and column 6
    // gets 7, 28 in all. The first card of each row is the last its column receives, and it alone
    // lies face up: cards[0] ends column 0 and cards[7] ends column 1.
    for (int row = 0; row < klondikeColumnCount; ++row) {
        for (int column = row; column < klondikeColumnCount; ++column)
            game.tableau[size_t(column)].push_back({cards[next++], column == row});
    }
    // The remaining 24 cards go in backwards, from cards[51] down to cards[28], because the last
    // element is the top of the stock.
    game.stock.assign(cards.rbegin(), cards.rend() - qsizetype(next));
    // The empty piles are created now because isValid expects an entry for each suit.
    for (CardSuit suit : allCardSuits)
        game.foundations[suit] = {};
    return game;
}

// Finds a card where it could be picked up. In the waste and foundations only the top card is
// seen, and stock cards are never found. Tableau cards are found at any depth, even face down, so
// movableCards still has to decide whether they can move.
std::optional<CardLocation> KlondikeGame::locate(QStringView cardID) const
{
    if (!waste.empty() && waste.back().id() == cardID)
        return CardLocation {CardLocation::Kind::waste};
    for (size_t column = 0; column < tableau.size(); ++column) {
        for (size_t position = 0; position < tableau[column].size(); ++position) {
            if (tableau[column][position].card.id() == cardID)
                return CardLocation {CardLocation::Kind::tableau, qint64(column), qint64(position)};
        }
    }
    for (CardSuit suit : allCardSuits) {
        const auto pile = foundations.find(suit);
        if (pile != foundations.end() && !pile->second.empty() && pile->second.back().id() == cardID)
            return CardLocation {CardLocation::Kind::foundation, 0, 0, suit};
    }
    return std::nullopt;
}

std::optional<std::vector<PlayingCard>> KlondikeGame::movableCards(const CardLocation &location) const
{
    switch (location.kind) {
    case CardLocation::Kind::waste:
        if (waste.empty())
            return std::nullopt;
        return std::vector<PlayingCard> {waste.back()};
    case CardLocation::Kind::foundation: {
        const auto pile = foundations.find(location.suit);
        if (pile == foundations.end() || pile->second.empty())
            return std::nullopt;
        return std::vector<PlayingCard> {pile->second.back()};
    }
    case CardLocation::Kind::tableau: {
        if (location.column < 0 || location.column >= qint64(tableau.size()))
            return std::nullopt;
        const auto &column = tableau[size_t(location.column)];
        if (location.position < 0 || location.position >= qint64(column.size()))
            return std::nullopt;
        // Collects the chosen card and everything on top of it. All must be face up, each one rank
        // lower and of the other colour than the card before: a red 9, black 8 and red 7 travel
        // together, but a black 9 under a black 8 cannot be lifted.
        std::vector<PlayingCard> run;
        for (size_t index = size_t(location.position); index < column.size(); ++index) {
            const TableauCard &card = column[index];
            if (!card.isFaceUp)
                return std::nullopt;
            if (!run.empty()) {
                const PlayingCard &beneath = run.back();
                if (card.card.rank != beneath.rank - 1 || isRed(card.card.suit) == isRed(beneath.suit))
                    return std::nullopt;
            }
            run.push_back(card.card);
        }
        return run;
    }
    }
    return std::nullopt;
}

bool KlondikeGame::canMove(QStringView cardID, const SolitaireDestination &destination) const
{
    const auto location = locate(cardID);
    if (!location)
        return false;
    const auto moving = movableCards(*location);
    if (!moving || moving->empty())
        return false;
    // The lowest card of the run is the one that meets the destination, so it alone is compared
    // with the target.
    const PlayingCard &lead = moving->front();
    if (const auto *target = destination.asTableau()) {
        if (target->column < 0 || target->column >= qint64(tableau.size()))
            return false;
        if (location->kind == CardLocation::Kind::tableau && location->column == target->column)
            return false;
        const auto &column = tableau[size_t(target->column)];
        // Only a king, alone or leading a run, may start an empty column.
        if (column.empty())
            return lead.rank == 13;
        const TableauCard &top = column.back();
        return top.isFaceUp && top.card.rank == lead.rank + 1 && isRed(top.card.suit) != isRed(lead.suit);
    }
    // A destination is either a column or a foundation, so the pointer is set once the column case
    // has returned.
    const CardSuit suit = destination.asFoundation()->suit;
    if (moving->size() != 1 || lead.suit != suit)
        return false;
    if (location->kind == CardLocation::Kind::foundation && location->suit == suit)
        return false;
    const auto pile = foundations.find(suit);
    const qint64 pileSize = pile == foundations.end() ? 0 : qint64(pile->second.size());
    // Foundations are built up from the ace, so the pile's size is also the rank of its top card.
    // With four hearts in place, only the 5 of hearts fits; an empty pile takes an ace.
    return lead.rank == pileSize + 1;
}

bool KlondikeGame::apply(QStringView cardID, const SolitaireDestination &destination)
{
    // Nothing is changed before this check, so a refused move leaves the game as it was.
    if (!canMove(cardID, destination))
        return false;
    const auto location = locate(cardID);
    // The travelling cards are copied out before the source pile is cut, since erasing them first
    // would lose them.
    const auto moving = location ? movableCards(*location) : std::nullopt;
    if (!moving)
        return false;
    switch (location->kind) {
    case CardLocation::Kind::tableau: {
        auto &column = tableau[size_t(location->column)];
        column.erase(column.begin() + location->position, column.end());
        // Turning the newly exposed card keeps the rule that a column's top card is face up.
        if (!column.empty())
            column.back().isFaceUp = true;
        break;
    }
    case CardLocation::Kind::foundation:
        foundations[location->suit].pop_back();
        break;
    case CardLocation::Kind::waste:
        waste.pop_back();
        break;
    }
    if (const auto *target = destination.asFoundation()) {
        // canMove has already limited foundation moves to a single card.
        foundations[target->suit].push_back(moving->front());
    } else {
        auto &column = tableau[size_t(destination.asTableau()->column)];
        // The run is added from its lowest card up, which keeps its order. The target is never the
        // source column, because canMove refuses that.
        for (const PlayingCard &card : *moving)
            column.push_back({card, true});
    }
    moveCount = saturatingIncrement(moveCount);
    return true;
}

std::vector<SolitaireDestination> KlondikeGame::legalDestinations(QStringView cardID) const
{
    std::vector<SolitaireDestination> destinations;
    for (CardSuit suit : allCardSuits) {
        const auto candidate = SolitaireDestination::foundation(suit);
        if (canMove(cardID, candidate))
            destinations.push_back(candidate);
    }
    for (qint64 column = 0; column < qint64(tableau.size()); ++column) {
        const auto candidate = SolitaireDestination::tableau(column);
        if (canMove(cardID, candidate))
            destinations.push_back(candidate);
    }
    return destinations;
}

// Gathers every card that might be picked up, then asks legalDestinations about each. Face-up
// cards beneath a broken run simply yield nothing. Moves from a foundation back to a column are
// included, but turning the stock is not, so an empty list does not mean the game is stuck.
std::vector<SolitaireMove> KlondikeGame::legalMoves() const
{
    std::vector<QString> candidates;
    if (!waste.empty())
        candidates.push_back(waste.back().id());
    for (const auto &column : tableau) {
        for (const TableauCard &card : column) {
            if (card.isFaceUp)
                candidates.push_back(card.card.id());
        }
    }
    for (CardSuit suit : allCardSuits) {
        const auto pile = foundations.find(suit);
        if (pile != foundations.end() && !pile->second.empty())
            candidates.push_back(pile->second.back().id());
    }
    std::vector<SolitaireMove> moves;
    for (const QString &cardID : candidates) {
        for (const SolitaireDestination &destination : legalDestinations(cardID))
            moves.push_back({cardID, destination});
    }
    return moves;
}

bool KlondikeGame::isWon() const
{
    if (foundations.empty())
        return false;
    // Counts cards without looking at them, relying on canMove or isValid to have kept the piles
    // in order.
    return std::ranges::all_of(allCardSuits, [this](CardSuit suit) {
        const auto pile = foundations.find(suit);
        return pile != foundations.end() && pile->second.size() == 13;
    });
}

bool KlondikeGame::isValid() const
{
    if (tableau.size() != size_t(klondikeColumnCount) || moveCount < 0)
        return false;
    if (foundations.size() != allCardSuits.size())
        return false; // keys are suits, so four entries are the four suits
    // Pools the cards from all four places so that one deck check catches a card that is lost,
    // duplicated or out of range.
    std::vector<PlayingCard> all = stock;
    all.insert(all.end(), waste.begin(), waste.end());
    for (const auto &column : tableau) {
        for (const TableauCard &card : column)
            all.push_back(card.card);
    }
    for (const auto &[suit, pile] : foundations)
        all.insert(all.end(), pile.begin(), pile.end());
    if (!isValidDeck(all))
        return false;
    for (const auto &[suit, pile] : foundations) {
        for (size_t position = 0; position < pile.size(); ++position) {
            // Position 0 must hold the ace, position 1 the two and so on, the order canMove relies
            // on when it uses the pile's size as a rank.
            if (pile[position].suit != suit || pile[position].rank != qint64(position) + 1)
                return false;
        }
    }
    for (const auto &column : tableau) {
        if (column.empty())
            continue;
        if (!column.back().isFaceUp)
            return false;
        // Walks from the bottom up, remembering the last face-up card. Face-down cards may only
        // come before the first face-up one, and from there each card must continue the run: a
        // black 9 then a red 8 passes, a black 9 then a red 7 fails.
        const TableauCard *previousFaceUp = nullptr;
        for (const TableauCard &card : column) {
            if (!card.isFaceUp) {
                if (previousFaceUp)
                    return false; // face down above face up
                continue;
            }
            if (previousFaceUp
                && (card.card.rank != previousFaceUp->card.rank - 1
                    || isRed(card.card.suit) == isRed(previousFaceUp->card.suit)))
                return false;
            previousFaceUp = &card;
        }
    }
    return true;
}

} // namespace plenk
