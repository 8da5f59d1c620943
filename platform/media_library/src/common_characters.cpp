// Characters common in the tag text of each CJK language. A wrong code page decodes real text into
// characters picked by byte value, which mostly fall outside these sets; the right one decodes into
// them. The code pages' own layouts give coarser tiers (see code_page.h); these sets separate code
// pages whose layouts overlap (GB2312, KS X 1001 and JIS X 0208 share the EUC byte ranges). Each set
// is kept small against its code page's first tier (about a thousand of GB2312's 3,755 level-1
// hanzi), so that characters picked by byte value rarely land in it.
#include "common_characters.h"

#include <bitset>
#include <mutex>

namespace android {
namespace encoding {
namespace {

// The most frequent hanzi of modern Simplified Chinese, most frequent first.
constexpr const char kSimplified[] =
    "的一是不了人在有我他这个们中来上大为和国地到以说时要就出会可也你对生能而子那得于"
    "着下自之年过发后作里用道行所然家种事成方多经么去法学如都同现当没动面起看定天分还"
    "进好小部其些主样理心她本前开但因只从想实日军者意无力它与长把机十民第公此已工使情"
    "明性知全三又关点正业外将两高间由问很最重并物手应战向头文体政美相见被利什二等产或"
    "新己制身果加西斯月话合回特代内信表化老给世位次度门任常先海通教儿原东声提立及比员"
    "解水名真论处走义各入几口认条平系气题活尔更别打女变四神总何电数安少报才结反受目太"
    "量再感建务做接必场件计管期市直德资命山金指克许统区保至队形社便空决治展马科司五基"
    "眼书非则听白却界达光放强即像难且权思王象完设式色路记南品住告类求据程北边死张该交"
    "规万取拉格望觉术领共确传师观清今切院让识候带导争运笑飞风步改收根干造言联持组每济"
    "车亲极林服快办议往元英士证近失转夫令准布始怎呢存未远叫台单影具罗字爱击流备兵连调"
    "深商算质团集百需价花党华城石级整府离况亚请技际约示复病息究线似官火断精满支视消越"
    "器容照须九增研写称企八功吗包片史委乎查轻易早曾除农找装广显吧阿李标谈吃图念六引历"
    "首医局突专费号尽另周较注语仅考落青随选列武红响虽推势参希古众构房半节土投某案黑维"
    "革划敌致陈律足态护七兴派孩验责营星够章音跟志底站严巴例防族供效续施留讲型料终答紧"
    "黄绝奇察母京段依批群项故按河米围江织害斗双境客纪采举杀攻父苏密低朝友诉止细愿千值"
    "仍男钱破网热助倒育属坐帝限船脸职速刻乐否刚威毛状率甚独球般普怕弹校苦创假久错承印"
    "晚兰试股拿脑预谁益阳若哪微尼继送急血惊伤素药适波夜省初喜卫源食险待述陆习置居劳财"
    "环排福纳欢雷警获模充负云停木游龙树疑层冷洲冲射略范竟句室异激汉村哈策演简卡罪判担"
    "州静退既衣您宗积余痛检差富灵协角占配征修皮挥胜降阶审沉坚善妈刘读啊超免压银买皇养"
    "伊怀执副乱抗犯追帮宣佛岁航优怪香著田铁控税左右份穿艺背阵草脚概恶块顿敢守酒岛托央"
    "户烈洋哥索胡款靠评版宝座释景顾弟登货互付伯慢欧换闻危忙核暗姐介坏讨丽良序升监临亮"
    "露永呼味野架域沙掉括舰鱼杂误湾吉减编楚肯测败屋跑梦散温困剑渐封救贵枪缺楼县尚毫移"
    "娘朋画班智亦耳恩短掌恐遗固席松秘谢鲁遇康虑幸均销钟诗藏赶剧票损忽巨炮旧端探湖录叶"
    "春乡附吸予礼港雨呀板庭妇归睛饭额含顺输摇招婚脱补谓督毒油疗旅泽材灭逐莫笔亡鲜词圣"
    "择寻厂睡博勒烟授诺伦岸奥唐卖俄炸载洛健堂旁宫喝借君禁阴园谋宋避抓荣姑孙逃牙束跳顶";

// The same characters in their Traditional forms.
constexpr const char kTraditional[] =
    "的一是不了人在有我他這個們中來上大為和國地到以說時要就出會可也你對生能而子那得於"
    "著下自之年過發後作里用道行所然家種事成方多經麼去法學如都同現當沒動面起看定天分還"
    "進好小部其些主樣理心她本前開但因只從想實日軍者意無力它與長把機十民第公此已工使情"
    "明性知全三又關點正業外將兩高間由問很最重並物手應戰向頭文體政美相見被利什二等產或"
    "新己制身果加西斯月話合回特代內信表化老給世位次度門任常先海通教兒原東聲提立及比員"
    "解水名真論處走義各入幾口認條平系氣題活爾更別打女變四神總何電數安少報才結反受目太"
    "量再感建務做接必場件計管期市直德資命山金指克許統區保至隊形社便空決治展馬科司五基"
    "眼書非則聽白卻界達光放強即像難且權思王象完設式色路記南品住告類求據程北邊死張該交"
    "規萬取拉格望覺術領共確傳師觀清今切院讓識候帶導爭運笑飛風步改收根乾造言聯持組每濟"
    "車親極林服快辦議往元英士證近失轉夫令准布始怎呢存未遠叫台單影具羅字愛擊流備兵連調"
    "深商算質團集百需價花黨華城石級整府離況亞請技際約示復病息究線似官火斷精滿支視消越"
    "器容照須九增研寫稱企八功嗎包片史委乎查輕易早曾除農找裝廣顯吧阿李標談吃圖念六引歷"
    "首醫局突專費號盡另周較注語僅考落青隨選列武紅響雖推勢參希古眾構房半節土投某案黑維"
    "革划敵致陳律足態護七興派孩驗責營星夠章音跟志底站嚴巴例防族供效續施留講型料終答緊"
    "黃絕奇察母京段依批群項故按河米圍江織害鬥雙境客紀採舉殺攻父蘇密低朝友訴止細願千值"
    "仍男錢破網熱助倒育屬坐帝限船臉職速刻樂否剛威毛狀率甚獨球般普怕彈校苦創假久錯承印"
    "晚蘭試股拿腦預誰益陽若哪微尼繼送急血驚傷素藥適波夜省初喜衛源食險待述陸習置居勞財"
    "環排福納歡雷警獲模充負雲停木游龍樹疑層冷洲衝射略範竟句室異激漢村哈策演簡卡罪判擔"
    "州靜退既衣您宗積余痛檢差富靈協角佔配徵修皮揮勝降階審沈堅善媽劉讀啊超免壓銀買皇養"
    "伊懷執副亂抗犯追幫宣佛歲航優怪香田鐵控稅左右份穿藝背陣草腳概惡塊頓敢守酒島托央戶"
    "烈洋哥索胡款靠評版寶座釋景顧弟登貨互付伯慢歐換聞危忙核暗姐介壞討麗良序升監臨亮露"
    "永呼味野架域沙掉括艦魚雜誤灣吉減編楚肯測敗屋跑夢散溫困劍漸封救貴槍缺樓縣尚毫移娘"
    "朋畫班智亦耳恩短掌恐遺固席松秘謝魯遇康慮幸均銷鐘詩藏趕劇票損忽巨炮舊端探湖錄葉春"
    "鄉附吸予禮港雨呀板庭婦歸睛飯額含順輸搖招婚脫補謂督毒油療旅澤材滅逐莫筆亡鮮詞聖擇"
    "尋廠睡博勒煙授諾倫岸奧唐賣俄炸載洛健堂旁宮喝借君禁陰園謀宋避抓榮姑孫逃牙束跳頂";

// Kanji frequent in Japanese text, titles and names.
constexpr const char kJapanese[] =
    "日一国人年大十二本中長出三時行見月後前生五間上東四今金九入学高円子外八六下来気小"
    "七山話女北午百書先名川千水半男西電校語土木聞食車何南万毎白天母火右読友左休父雨会"
    "同事自社発者地業方新場員立開手力問代明動京目通言理体田主題意不作用度強公持野以思"
    "家世多正安院心界教文元重近考画海売知道集別物使品計死特私始朝運終台広住真有口少町"
    "料工建空急止送切転研足究楽起着店病質待試族銀早映親験英医仕去味写字答夜音注帰古歌"
    "買悪図週室歩風紙黒花春赤青館屋色走秋夏習駅洋旅服夕借曜飲肉貸堂鳥飯勉冬昼茶弟牛魚"
    "兄犬妹姉漢愛恋夢涙君僕星光桜雪未永遠奇跡約束笑顔希望幸福祈願想奏曲唄舞踊翼羽虹宇"
    "宙河影闇炎氷雷嵐波砂浜港街灯路傘窓扉鍵声響鳴泣叫微悲寂淋痛優甘美麗綺純紅蒼緑紫黄"
    "鉄鋼刃剣盾城姫王騎士竜龍神魔鬼獣狼猫蝶華咲散落降積溶消冷温暑寒暖晴曇霧霞陽陰晩宵"
    "暁黎刻秒瞬季節故郷都市村里島岬峠坂橋線船航還遊戯戦争平和由革命宿因縁絆繋結解放逃"
    "追探捜求得失忘覚記憶抱擁触感情熱静激烈乱狂酔眠醒幻現実偽嘘誠信頼裏罪罰許赦救助守"
    "護壊創造焉誕殺魂霊精聖邪善義勇臆弱賢愚";

// Frequent Hangul syllables of Korean text.
constexpr const char kHangul[] =
    "이다의는에하고지사가기로한을서리어자대나도아수인시정일보라스부해상들그만게조주전"
    "제원소구국있적여오우요내장비성무동미위마세연치경발공년음계실문화방것생중개물선식"
    "회드분모면러트학과를거은히설관당신저되결호래금같통반말없유왜랑너날널늘밤낮별달꿈"
    "눈빛바람노간처막안녕잘좋억추영녀행복슬픔입술손길남약속짓진혼함께또번더슴심숨향봄"
    "름겨울첫싶워떠돼짜든알몰믿려불춤던걸까네죠군데록니럼큼터테으야듣꽃잎숲집창밖산강"
    "햇살새벽침녁른친엄빠언형누족왕천악웅목밴앨범규싱글메크페셜브콘베댄힙합재즈블루클"
    "찬송곡타틀작편프듀피링각감건검겠격견곳광교권귀근긴김깨꼭끝난냐넘놓단담독돌된될두"
    "둘뒤듯등디따때떤뜻락란렇레력련렬령례론료류르린림립많맘맞매머먹먼멀며명몸못뭐민밀"
    "박받밝배백버법변병본볼북빨삼색석셨숙순쉬습십싸쓰씨않암앞애양얼업었역열예온올와완"
    "왔외용운움월육응임잊잠절점져존종죽준즐직질차참찾채책철청체초최축춘출충취칠카커케"
    "코키태토투특티파판팔패퍼평포표푸풀품필할항했허헤현혀혹확환활후훈희흰힘";

constexpr char32_t kHanFirst = 0x4E00;
constexpr char32_t kHanLast = 0x9FFF;
constexpr char32_t kHangulFirst = 0xAC00;
constexpr char32_t kHangulLast = 0xD7A3;
using HanSet = std::bitset<kHanLast - kHanFirst + 1>;

struct Sets {
  HanSet han[3];  // indexed by HanLanguage
  std::bitset<kHangulLast - kHangulFirst + 1> hangul;
};

// Calls add() with each three-byte UTF-8 character of `text` (all of these lists are in the BMP
// above U+0800).
template <typename Add>
void ForEachChar(const char* text, Add add) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    if ((p[0] & 0xF0) == 0xE0 && p[1] && p[2]) {
      add(static_cast<char32_t>((p[0] & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F)));
      p += 3;
    } else {
      ++p;
    }
  }
}

void AddHan(const char* text, HanSet* set) {
  ForEachChar(text, [set](char32_t cp) {
    if (cp >= kHanFirst && cp <= kHanLast) set->set(cp - kHanFirst);
  });
}

std::once_flag gSetsOnce;
Sets gStorage;
const Sets* gSets = nullptr;

}  // namespace

void EnsureCommonCharacters() {
  std::call_once(gSetsOnce, [] {
    Sets& s = gStorage;
    AddHan(kSimplified, &s.han[static_cast<int>(HanLanguage::kSimplified)]);
    AddHan(kTraditional, &s.han[static_cast<int>(HanLanguage::kTraditional)]);
    AddHan(kJapanese, &s.han[static_cast<int>(HanLanguage::kJapanese)]);
    // Characters that Simplified and Traditional Chinese write alike are mostly written alike in
    // Japanese too, and as frequent there.
    s.han[static_cast<int>(HanLanguage::kJapanese)] |=
        s.han[static_cast<int>(HanLanguage::kSimplified)] & s.han[static_cast<int>(HanLanguage::kTraditional)];
    ForEachChar(kHangul, [](char32_t cp) {
      if (cp >= kHangulFirst && cp <= kHangulLast) gStorage.hangul.set(cp - kHangulFirst);
    });
    gSets = &gStorage;
  });
}

bool IsCommonHan(char32_t cp, HanLanguage language) {
  return cp >= kHanFirst && cp <= kHanLast && gSets->han[static_cast<int>(language)].test(cp - kHanFirst);
}

bool IsCommonHangul(char32_t cp) {
  return cp >= kHangulFirst && cp <= kHangulLast && gSets->hangul.test(cp - kHangulFirst);
}

}  // namespace encoding
}  // namespace android
