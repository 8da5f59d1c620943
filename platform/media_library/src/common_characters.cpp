// Characters common in the tag text of each CJK language. A wrong code page decodes real text into
// characters picked by byte value, which mostly fall outside these sets; the right one decodes into
// them. The code pages' own layouts give coarser tiers (see code_page.h); these sets separate code
// pages whose layouts overlap (GB2312, KS X 1001 and JIS X 0208 share the EUC byte ranges). Each set
// is kept small against its code page's first tier (about a thousand of GB2312's 3,755 level-1
// hanzi), so that characters picked by byte value rarely land in it.
#include "common_characters.h"

#include <bitset>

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

// The next most frequent hanzi of Simplified Chinese, after those above.
constexpr const char kSimplifiedNext[] =
    "玉镇雪午练迫爷篇肉嘴馆遍凡础洞卷坦牛宁纸诸训私庄祖丝翻暴森塔默握戏隐熟骨访弱蒙歌"
    "店鬼软典欲萨伙遭盘爸扩盖弄雄稳忘亿刺拥徒姆杨齐赛趣曲刀床迎冰虚玩析窗醒妻透购替塞"
    "努休虎扬途侵刑绿兄迅套贸毕唯谷轮库迹尤竞街促延震弃甲伟麻川申缓潜闪售灯针哲络抵朱"
    "埃抱鼓植纯夏忍页杰筑折郑贝尊吴秀混臣雅振染盛怒舞圆搞狂措姓残秋培迷诚宽宇猛摆梅毁"
    "伸摩盟末乃悲拍丁赵硬麦蒋操耶阻订彩抽赞魔纷沿喊违妹浪汇币丰蓝殊献桌啦瓦莱援译夺汽"
    "烧距裁偏符勇触课敬哭懂墙袭召罚侠厅拜巧侧韩冒债曼融惯享戴童犹乘挂奖绍厚纵障讯涉彻"
    "刊丈爆乌役描洗玛患妙镜唱烦签仙彼弗症仿倾牌陷鸟轰咱菜闭奋庆撤泪茶疾缘播朗杜奶季丹"
    "狗尾仪偷奔珠虫驻孔宜艾桥淡翼恨繁寒伴叹旦愈潮粮缩罢聚径恰挑袋灰捕徐珍幕映裂泰隔启"
    "尖忠累炎暂估泛荒偿横拒瑞忆孤鼻闹羊呆厉衡胞零穷舍码赫婆魂灾洪腿胆津俗辩胸晓劲贫仁"
    "偶辑邦恢赖圈摸仰润堆碰艇稍迟辆废净凶署壁御奉旋冬矿抬蛋晨伏吹鸡倍糊秦盾杯租骑乏隆"
    "诊奴摄丧污渡旗甘耐凭扎抢绪粗肩梁幻菲皆碎宙叔岩荡综爬荷悉蒂返井壮薄悄扫敏碍殖详迪"
    "矛霍允幅撒剩凯颗骂赏液番箱贴漫酸郎腰舒眉忧浮辛恋餐吓挺励辞艘键伍峰尺昨黎辈贯侦滑"
    "券崇扰宪绕趋慈乔阅汗枝拖墨胁插箭腊粉泥氏彭拔骗凤慧媒佩愤扑龄驱惜豪掩兼跃尸肃帕驶"
    "堡届欣惠册储飘桑闲惨洁踪勃宾频仇磨递邪撞拟滚奏巡颜剂绩贡疯坡瞧截燃焦殿伪柳锁逼颇"
    "昏劝呈搜勤戒驾漂饮曹朵仔柔俩孟腐幼践籍牧凉牲佳娜浓芳稿竹腹跌逻垂遵脉貌柏狱猜怜惑"
    "陶兽帐饰贷昌叙躺钢沟寄扶铺邓寿惧询汤盗肥尝匆辉奈扣廷澳嘛董迁凝慰厌脏腾幽怨鞋丢泉"
    "涌辖躲晋紫艰魏吾慌祝邮吐狠鉴曰械咬邻赤挤弯椅陪割揭韦悟聪雾锋梯猫祥阔誉筹丛牵鸣沈"
    "阁穆屈旨袖猎臂蛇贺柱抛鼠瑟戈牢逊迈欺吨琴衰瓶恼燕仲诱狼池疼卢仗冠粒遥吕玄尘冯抚浅"
    "敦纠钻晶岂峡苍喷耗凌敲菌赔涂粹扁亏寂煤熊恭湿循暖糖赋抑秩帽哀宿踏烂袁侯抖夹昆肝擦"
    "猪炼恒慎搬纽纹玻渔磁铜齿跨押怖漠疲叛遣兹祭醉拳弥斜档稀捷肤疫肿豆削岗晃吞宏癌肚隶"
    "履涨耀扭坛拨沃绘伐堪仆郭牺歼墓雇廉契拼惩捉覆刷劫嫌瓜歇雕闷乳串娃缴唤赢莲霸桃妥瘦"
    "搭赴岳嘉舱俊址庞耕锐缝悔邀玲惟斥宅添挖呵讼氧浩羽斤酷掠妖祸侍乙妨贪挣汪尿莉悬唇翰"
    "仓轨枚盐览傅帅庙芬屏寺胖璃愚滴疏萧姿颤丑劣柯寸扔盯辱匹俱辨饿蜂哦腔郁溃谨糟葛苗肠"
    "忌溜鸿爵鹏鹰笼丘桂滋聊挡纲肌茨壳痕碗穴膀卓贤卧膜毅锦欠哩函茫昂薛皱夸豫胃舌剥傲拾"
    "窝睁携陵哼棉晴铃填饲渴吻扮逆脆喘罩卜炉柴愉绳胎蓄眠竭喂傻慕浑奸扇柜悦拦诞饱乾泡贼"
    "亭夕爹酬儒姻卵氛泄杆挨僧蜜吟猩遂狭肖甜霞驳裕顽於摘矮秒卿畜咽披辅勾盆疆赌塑畏吵囊"
    "嗯泊肺骤缠冈羞瞪吊贾漏斑涛悠鹿俘锡卑葬铭滩嫁催璇翅盒蛮矣潘歧赐鲍锅廊拆灌勉盲宰佐"
    "啥胀扯禧辽抹筒棋裤唉朴咐孕誓喉妄拘链驰栏逝窃艳臭纤玑棵趁匠盈翁愁瞬婴孝颈倘浙谅蔽"
    "畅赠妮莎尉冻跪闯葡後厨鸭颠遮谊圳吁仑辟瘤嫂陀框谭亨钦庸歉芝吼甫衫摊宴嘱衷娇陕矩浦"
    "讶耸裸碧摧薪淋耻胶屠鹅饥盼脖虹翠崩账萍逢赚撑翔倡绵猴枯巫昭怔渊凑溪蠢禅阐旺寓藤匪"
    "伞碑挪琼脂谎慨菩萄狮掘抄岭晕逮砍挫僵谜灿媚恳碌谦";

// The same characters in their Traditional forms.
constexpr const char kTraditionalNext[] =
    "玉鎮雪午練迫爺篇肉嘴館遍凡礎洞卷坦牛寧紙諸訓私莊祖絲翻暴森塔默握戲隱熟骨訪弱蒙歌"
    "店鬼軟典欲薩伙遭盤爸擴蓋弄雄穩忘億刺擁徒姆楊齊賽趣曲刀床迎冰虛玩析窗醒妻透購替塞"
    "努休虎揚途侵刑綠兄迅套貿畢唯谷輪庫跡尤競街促延震棄甲偉麻川申緩潛閃售燈針哲絡抵朱"
    "埃抱鼓植純夏忍頁傑築折鄭貝尊吳秀混臣雅振染盛怒舞圓搞狂措姓殘秋培迷誠寬宇猛擺梅毀"
    "伸摩盟末乃悲拍丁趙硬麥蔣操耶阻訂彩抽贊魔紛沿喊違妹浪匯幣豐藍殊獻桌啦瓦萊援譯奪汽"
    "燒距裁偏符勇觸課敬哭懂牆襲召罰俠廳拜巧側韓冒債曼融慣享戴童猶乘掛獎紹厚縱障訊涉徹"
    "刊丈爆烏役描洗瑪患妙鏡唱煩簽仙彼弗症仿傾牌陷鳥轟咱菜閉奮慶撤淚茶疾緣播朗杜奶季丹"
    "狗尾儀偷奔珠蟲駐孔宜艾橋淡翼恨繁寒伴嘆旦愈潮糧縮罷聚徑恰挑袋灰捕徐珍幕映裂泰隔啓"
    "尖忠累炎暫估泛荒償橫拒瑞憶孤鼻鬧羊呆厲衡胞零窮捨碼赫婆魂災洪腿膽津俗辯胸曉勁貧仁"
    "偶輯邦恢賴圈摸仰潤堆碰艇稍遲輛廢淨凶署壁御奉旋冬礦抬蛋晨伏吹雞倍糊秦盾杯租騎乏隆"
    "診奴攝喪污渡旗甘耐憑扎搶緒粗肩梁幻菲皆碎宙叔岩蕩綜爬荷悉蒂返井壯薄悄掃敏礙殖詳迪"
    "矛霍允幅撒剩凱顆罵賞液番箱貼漫酸郎腰舒眉憂浮辛戀餐嚇挺勵辭艘鍵伍峰尺昨黎輩貫偵滑"
    "券崇擾憲繞趨慈喬閱汗枝拖墨脅插箭臘粉泥氏彭拔騙鳳慧媒佩憤撲齡驅惜豪掩兼躍屍肅帕駛"
    "堡屆欣惠冊儲飄桑閒慘潔蹤勃賓頻仇磨遞邪撞擬滾奏巡顏劑績貢瘋坡瞧截燃焦殿偽柳鎖逼頗"
    "昏勸呈搜勤戒駕漂飲曹朵仔柔倆孟腐幼踐籍牧涼牲佳娜濃芳稿竹腹跌邏垂遵脈貌柏獄猜憐惑"
    "陶獸帳飾貸昌敘躺鋼溝寄扶鋪鄧壽懼詢湯盜肥嘗匆輝奈扣廷澳嘛董遷凝慰厭髒騰幽怨鞋丟泉"
    "湧轄躲晉紫艱魏吾慌祝郵吐狠鑒曰械咬鄰赤擠彎椅陪割揭韋悟聰霧鋒梯貓祥闊譽籌叢牽鳴沈"
    "閣穆屈旨袖獵臂蛇賀柱拋鼠瑟戈牢遜邁欺噸琴衰瓶惱燕仲誘狼池疼盧仗冠粒遙呂玄塵馮撫淺"
    "敦糾鑽晶豈峽蒼噴耗凌敲菌賠塗粹扁虧寂煤熊恭濕循暖糖賦抑秩帽哀宿踏爛袁侯抖夾昆肝擦"
    "豬煉恆慎搬紐紋玻漁磁銅齒跨押怖漠疲叛遣茲祭醉拳彌斜檔稀捷膚疫腫豆削崗晃吞宏癌肚隸"
    "履漲耀扭壇撥沃繪伐堪僕郭犧殲墓雇廉契拼懲捉覆刷劫嫌瓜歇雕悶乳串娃繳喚贏蓮霸桃妥瘦"
    "搭赴岳嘉艙俊址龐耕銳縫悔邀玲惟斥宅添挖呵訟氧浩羽斤酷掠妖禍侍乙妨貪掙汪尿莉懸唇翰"
    "倉軌枚鹽覽傅帥廟芬屏寺胖璃愚滴疏蕭姿顫醜劣柯寸扔盯辱匹俱辨餓蜂哦腔郁潰謹糟葛苗腸"
    "忌溜鴻爵鵬鷹籠丘桂滋聊擋綱肌茨殼痕碗穴膀卓賢臥膜毅錦欠哩函茫昂薛皺誇豫胃舌剝傲拾"
    "窩睜攜陵哼棉晴鈴填飼渴吻扮逆脆喘罩卜爐柴愉繩胎蓄眠竭餵傻慕渾奸扇櫃悅攔誕飽乾泡賊"
    "亭夕爹酬儒姻卵氛洩桿挨僧蜜吟猩遂狹肖甜霞駁裕頑於摘矮秒卿畜咽披輔勾盆疆賭塑畏吵囊"
    "嗯泊肺驟纏岡羞瞪吊賈漏斑濤悠鹿俘錫卑葬銘灘嫁催璇翅盒蠻矣潘歧賜鮑鍋廊拆灌勉盲宰佐"
    "啥脹扯禧遼抹筒棋褲唉樸咐孕誓喉妄拘鏈馳欄逝竊艷臭纖璣棵趁匠盈翁愁瞬嬰孝頸倘浙諒蔽"
    "暢贈妮莎尉凍跪闖葡後廚鴨顛遮誼圳吁侖辟瘤嫂陀框譚亨欽庸歉芝吼甫衫攤宴囑衷嬌陝矩浦"
    "訝聳裸碧摧薪淋恥膠屠鵝飢盼脖虹翠崩賬萍逢賺撐翔倡綿猴枯巫昭怔淵湊溪蠢禪闡旺寓藤匪"
    "傘碑挪瓊脂謊慨菩萄獅掘抄嶺暈逮砍挫僵謎燦媚懇碌謙";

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
  HanSet han[3];      // indexed by HanLanguage
  HanSet hanNext[3];  // the next most frequent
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

Sets gStorage;
const Sets* gSets = nullptr;

}  // namespace

void EnsureCommonCharacters() {
  // Built on first use; a function-local static is thread-safe and cheap to check afterwards.
  static const bool kBuilt = [] {
    Sets& s = gStorage;
    AddHan(kSimplified, &s.han[static_cast<int>(HanLanguage::kSimplified)]);
    AddHan(kTraditional, &s.han[static_cast<int>(HanLanguage::kTraditional)]);
    AddHan(kJapanese, &s.han[static_cast<int>(HanLanguage::kJapanese)]);
    AddHan(kSimplifiedNext, &s.hanNext[static_cast<int>(HanLanguage::kSimplified)]);
    AddHan(kTraditionalNext, &s.hanNext[static_cast<int>(HanLanguage::kTraditional)]);
    // Characters that Simplified and Traditional Chinese write alike are mostly written alike in
    // Japanese too, and about as frequent there.
    constexpr int kS = static_cast<int>(HanLanguage::kSimplified);
    constexpr int kT = static_cast<int>(HanLanguage::kTraditional);
    constexpr int kJ = static_cast<int>(HanLanguage::kJapanese);
    s.han[kJ] |= s.han[kS] & s.han[kT];
    s.hanNext[kJ] = (s.hanNext[kS] & s.hanNext[kT]) & ~s.han[kJ];
    for (int i = 0; i < 3; ++i) s.hanNext[i] &= ~s.han[i];
    ForEachChar(kHangul, [](char32_t cp) {
      if (cp >= kHangulFirst && cp <= kHangulLast) gStorage.hangul.set(cp - kHangulFirst);
    });
    gSets = &gStorage;
    return true;
  }();
  (void)kBuilt;
}

int HanFrequency(char32_t cp, HanLanguage language) {
  if (cp < kHanFirst || cp > kHanLast) return 0;
  const int l = static_cast<int>(language);
  if (gSets->han[l].test(cp - kHanFirst)) return 2;
  return gSets->hanNext[l].test(cp - kHanFirst) ? 1 : 0;
}

bool IsCommonHangul(char32_t cp) {
  return cp >= kHangulFirst && cp <= kHangulLast && gSets->hangul.test(cp - kHangulFirst);
}

}  // namespace encoding
}  // namespace android
